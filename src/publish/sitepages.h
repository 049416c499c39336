#pragma once
#include "sitemodel.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace qm {

// The search data: for each file ("in" for "inkwell", "ink" ...), its words and,
// for each word, the articles (by place in SiteModel::articles) that hold it in
// the title, and those that hold it in the author, category or year.
struct WordPostings {
    std::vector<int> title, other;
};
using SearchShards = std::map<QString, std::map<QString, WordPostings>>;
SearchShards buildSearchShards(const SiteModel& model);

// Articles per file of the search's rows.
inline constexpr int kRowsPerChunk = 32;
// Authors per file of the names the rows point to: a name written once, not in
// every row of its articles, keeps the site a sixth smaller.
inline constexpr int kAuthorsPerChunk = 32;

// Every file of the site, in a fixed order, each handed to sink with its path
// (relative, "/" separated) and whether it is a page; stops when sink returns false.
class SitePages {
public:
    using Sink = std::function<bool(const QString& path, const QByteArray& bytes, bool page)>;
    explicit SitePages(const SiteModel& model);
    int fileCount() const;
    bool write(const Sink& sink) const;

private:
    const SiteModel& m;
    SearchShards m_shards;
};

// Escapes text for HTML content and quoted attributes.
QString htmlEscaped(const QString& text);
// Ascending article numbers as the search script reads them: each gap less one
// in base 32, most significant digit first, the last digit of each number from
// the first 32 characters of the alphabet and the others from the next 32.
QString postingsText(const std::vector<int>& ascending);

} // namespace qm
