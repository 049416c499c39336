#pragma once
// How many articles there are per year, per volume, per category, or per year
// for one author: over the whole index or over a query's matches. No widgets
// here; safe to run on any thread (each count opens its own read-only connection).
#include "db/viewfields.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

enum class ChartKind { PerYear, PerVolume, PerCategory, AuthorPerYear };

// The articles counted: the whole index, or the rows of a query over v_qm_idx
// (its statement and the values bound to its placeholders).
struct ArticleSource {
    QString statement; // empty: the whole index
    QStringList params;
    bool wholeIndex() const { return statement.isEmpty(); }
};

// A query-window criterion: the box and its text.
struct BarCriterion {
    CriterionIndex box;
    QString text;
};

struct ChartBar {
    QString label;
    qint64 count = 0;
    // What selects the bar's articles in the query window; empty for a bar no
    // criteria can select (no year known, no category, the other categories).
    std::vector<BarCriterion> criteria;
};

struct ArticleCounts {
    ChartKind kind = ChartKind::PerYear;
    QString title;    // "Articles per year"
    QString axis;     // "Year"
    std::vector<ChartBar> bars;
    qint64 total = 0; // every article counted
};

// The largest categories charted one by one; the rest are one bar, "other".
constexpr int kLargestCategories = 20;

// author: the author's name (AuthorPerYear only). Throws DatabaseError when
// the index cannot be read.
ArticleCounts countArticles(const QString& databaseFile, ChartKind kind, const ArticleSource& source,
                            const QString& author = {});

// The chart's numbers as CSV (UTF-8 with a byte-order mark, CR LF): a line of
// titles, then label and count per bar, then the total. Written as the matches'
// export writes: whole or not at all; throws FileError naming the file.
void saveCountsCsv(const ArticleCounts& counts, const QString& fileName);

} // namespace qm
