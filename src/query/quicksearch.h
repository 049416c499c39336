#pragma once
#include "criteriabuilder.h"
#include <QString>
#include <QStringList>
#include <vector>

// What the query window's "Find:" box understands, turned into the count and
// the data statements over the search index (qm_search, src/db/searchindex.h)
// and v_qm_idx. No widgets here.
//
//   muller inkwell      every word in some field (accents and case ignored);
//                       the last word also as the start of a word while typing
//   "golden nib"        a phrase
//   -ledger             no article holding the word
//   title:nib           the word in that field (title, author, category, notes)
//   1951                volume, issue, year or page equal to the number
//   12/57               volume 12, issue 57
//
// Anything else the engine would read as its own syntax (AND, NEAR, *, a colon
// naming no field, an unbalanced quote) is searched as plain words.
namespace qm {

struct QuickSearchTerm {
    enum class Kind { Word, Phrase, Number, VolumeIssue };
    Kind kind = Kind::Word;
    QString text;          // the word, the phrase, the number or the volume
    QString issue;         // VolumeIssue: the issue
    QString column;        // a word or phrase restricted to one field: its index column
    bool excluded = false; // -word
    bool prefix = false;   // the last word, still being typed
};

struct QuickSearch {
    std::vector<QuickSearchTerm> terms;
    // The full-text expression of the words (quoted, so that nothing in them is
    // the engine's syntax), with the excluded ones after NOT; empty when there
    // are no words to look up.
    QString match;
    BuiltQuery query; // empty when isEmpty()
    // Nothing to search for (blanks, or only characters that are no word).
    bool isEmpty() const { return terms.empty(); }
    // The words every match must hold, unrestricted or in a field, for the
    // suggestion of a known word when nothing matches.
    std::vector<QuickSearchTerm> requiredWords() const;
    // "Find: muller inkwell": the recent queries' caption and the heading of an export.
    static QString describe(const QString& text);
};

QuickSearch parseQuickSearch(const QString& text);

// The columns' weights in the order by relevance: a word in the title counts
// most, then in the author's name, the category, the notes.
QString quickSearchRanking();
// " and qm_search.rank match '<ranking>'": the data statement's choice of ranking.
QString quickSearchRankClause();
// " order by qm_search.rank": by relevance, equal relevance by the article's key.
QString quickSearchOrder();

} // namespace qm
