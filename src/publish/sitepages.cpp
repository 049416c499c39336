/*
 * Turns a SiteModel into the text of a static site and hands it file by file to a sink. The
 * constructor builds the search's word lists, fileCount works out how many files there will be,
 * and write produces them: pages first, then most of the scripts that carry the search data.
 * Articles, authors and categories are named in that data by their positions in the model, so its
 * files belong together and must come from one model. Page text from the database passes through
 * htmlEscaped and script text through appendJsString, while links take file names as they are.
 */
#include "sitepages.h"
#include "core/errors.h"
#include "db/countwords.h"
#include <QFile>
#include <QHash>
#include <algorithm>

// Outside any namespace, as the resource's own function is.
static void initSiteResources()
{
    Q_INIT_RESOURCE(site); // a static library's resources are not found otherwise
}

namespace qm {

namespace {

// Headings and the generator tag take this unescaped, so it must hold no &, <, > or quote.
const QString kSiteName = QStringLiteral("Quillmakers index");
// 64 digits in two halves: 0 to V end a number, W to _ say that more digits follow. None of them
// is a quote, a backslash or "~", so postings need no escaping in a script string.
const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// A page's head and the links every page carries; root is "" or "../".
QString pageStart(const QString& title, const QString& root, bool generator = false)
{
    // The head and body tags are optional in HTML and would be a few hundred
    // kilobytes over the site's twelve thousand pages.
    QString s = QStringLiteral("<!DOCTYPE html>\n<html lang=en>\n<meta charset=utf-8>\n"
                               "<meta name=viewport content=\"width=device-width, initial-scale=1\">\n"
                               // Nothing from elsewhere, nothing inline: only the site's own files; a
                               // script only where the page has one (the search).
                               "<meta http-equiv=Content-Security-Policy content=\"default-src 'none'; ");
    // Without this, default-src 'none' would stop the search's scripts. form-action and base-uri
    // are spelled out because they do not fall back to default-src.
    if (generator)
        s += QStringLiteral("script-src 'self'; ");
    // Only the search page has a form.
    s += QStringLiteral("style-src 'self'; base-uri 'none'") + (generator ? QStringLiteral("; form-action 'none'") : QString())
         + QStringLiteral("\">\n");
    if (generator)
        s += QStringLiteral("<meta name=\"generator\" content=\"") + kSiteName + QStringLiteral("\">\n");
    // Callers pass the title as plain text; it is escaped here. root goes into unquoted
    // attributes, so only "" or a plain relative path will do.
    s += QStringLiteral("<title>") + htmlEscaped(title) + QStringLiteral("</title>\n<link rel=stylesheet href=")
         + root + QStringLiteral("style.css>\n<a class=skip href=#main>Skip to the contents</a>\n"
                                 "<nav aria-label=Site><a href=")
         + root + QStringLiteral("index.html>Search</a> <a href=") + root
         + QStringLiteral("volumes.html>Volumes and issues</a> <a href=") + root
         + QStringLiteral("authors.html>Authors</a> <a href=") + root
         + QStringLiteral("categories.html>Categories</a></nav>\n<main id=main>\n");
    return s;
}

const QString kPageEnd = QStringLiteral("</main>\n</html>\n");

QString orUnknown(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("unknown") : s;
}

QString issueTitle(const SiteIssue& is)
{
    return QStringLiteral("Volume ") + orUnknown(is.volume) + QStringLiteral(", issue ") + orUnknown(is.issue);
}

QString articlesCount(std::size_t n)
{
    return countOf(qint64(n), QStringLiteral("article"), QStringLiteral("articles"));
}

QString cell(const QString& text)
{
    return QStringLiteral("<td>") + htmlEscaped(text);
}

// A link to one of the site's own files: its path has no character that needs
// quotes (safeFileName), and a page has thousands of them.
QString ownLink(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=") + href + QLatin1Char('>') + htmlEscaped(text) + QStringLiteral("</a>");
}

QString headRow(std::initializer_list<const char*> titles)
{
    QString s = QStringLiteral("<table>\n<thead><tr>");
    for (const char* t : titles)
        s += QStringLiteral("<th>") + QLatin1String(t);
    return s + QStringLiteral("</thead>\n<tbody>\n");
}

const QString kTableEnd = QStringLiteral("</tbody>\n</table>\n");

QByteArray asset(const char* name)
{
    initSiteResources();
    QFile f(QStringLiteral(":/site/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The site's file %1 is missing from the program.").arg(QLatin1String(name)));
    return f.readAll();
}

// A JavaScript string literal of ASCII only: the script files read the same
// whatever encoding a host announces.
void appendJsString(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\')
            out += QLatin1Char('\\') + c;
        else if (u < 0x20 || u >= 0x7f || u == '<' || u == '>' || u == '&')
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
}

// A number as a number (shorter), anything else as a string; empty as 0.
void appendJsValue(QString& out, const QString& s)
{
    if (s.isEmpty()) {
        out += QLatin1Char('0');
        return;
    }
    // At most nine digits and no leading zero, so the number keeps its exact text: "57" gives 57,
    // but "057" and "0" become strings. That leaves the bare 0 to mean empty. isDigit alone would
    // also take digits of other scripts.
    const bool plain = s.size() < 10 && s[0] != QLatin1Char('0')
                       && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (plain)
        out += s;
    else
        appendJsString(out, s);
}

} // namespace

// The double quote is escaped too, so the result fits element text and double-quoted attributes;
// an apostrophe stays as it is.
QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Writes each number as its gap to the one before, less one, in base 32 with the highest digit
// first. For 0, 1, 40 the gaps are 0, 0 and 38; 38 is 1 * 32 + 6, written "X6", so the text is
// "00X6". The input must rise strictly from 0 or more: a repeated number would make the gap -1,
// which wraps to a huge value.
QString postingsText(const std::vector<int>& ascending)
{
    QString out;
    int last = -1;
    // A 32-bit gap takes at most seven groups of five bits, so eight places are enough.
    char digits[8];
    for (int n : ascending) {
        unsigned gap = unsigned(n - last - 1);
        last = n;
        int k = 0;
        // The lowest group is stored first and, coming from the first half of kDigits, marks the
        // end of the number; the last loop turns the order round.
        digits[k++] = kDigits[gap & 31];
        for (gap >>= 5; gap; gap >>= 5)
            digits[k++] = kDigits[32 + (gap & 31)];
        while (k)
            out += QLatin1Char(digits[--k]);
    }
    return out;
}

SearchShards buildSearchShards(const SiteModel& m)
{
    // The words of each author, category and year, folded once.
    std::vector<QStringList> authorWords, categoryWords;
    for (const SitePerson& p : m.authors)
        authorWords.push_back(searchWords(p.name));
    for (const SitePerson& p : m.categories)
        categoryWords.push_back(searchWords(p.name));
    std::vector<QStringList> yearWords;
    for (const SiteIssue& is : m.issues)
        yearWords.push_back(searchWords(is.year));

    QHash<QString, WordPostings> words;
    const auto add = [&](const QString& w, int article, bool title) {
        std::vector<int>& list = title ? words[w].title : words[w].other;
        // Comparing with the last entry is enough to drop repeats, because articles are visited in
        // rising order. It also gives the strictly ascending lists postingsText needs. A title
        // "Row by row" enters its article under "row" once; a word in both title and author name
        // goes into both lists.
        if (list.empty() || list.back() != article)
            list.push_back(article);
    };
    for (int i = 0; i < int(m.articles.size()); ++i) {
        const SiteArticle& a = m.articles[std::size_t(i)];
        for (const QString& w : searchWords(a.title))
            add(w, i, true);
        if (a.author >= 0)
            for (const QString& w : authorWords[std::size_t(a.author)])
                add(w, i, false);
        if (a.category >= 0)
            for (const QString& w : categoryWords[std::size_t(a.category)])
                add(w, i, false);
        if (a.issue >= 0)
            for (const QString& w : yearWords[std::size_t(a.issue)])
                add(w, i, false);
    }
    SearchShards shards;
    for (auto it = words.begin(); it != words.end(); ++it)
        shards[wordShardKey(it.key())].emplace(it.key(), std::move(it.value()));
    return shards;
}

SitePages::SitePages(const SiteModel& model) : m(model), m_shards(buildSearchShards(model)) {}

// Must agree with what write hands out: a kind of file added there has to be counted here too.
int SitePages::fileCount() const
{
    // Rounds up to whole files and gives 0 for no articles: with chunks of 100, 250 articles would
    // take (250 + 99) / 100 = 3.
    const int chunks = int((m.articles.size() + kRowsPerChunk - 1) / kRowsPerChunk);
    const int nameChunks = int((m.authors.size() + kAuthorsPerChunk - 1) / kAuthorsPerChunk);
    // index, volumes, authors, categories; style and script; the search's summary
    return 4 + 2 + 1 + int(m.issues.size() + m.authors.size() + m.categories.size()) + int(m_shards.size()) + chunks
           + nameChunks;
}

// Stops at the first false from sink and returns false itself, so the files handed over until then
// are only part of the site. True means that sink took every one.
bool SitePages::write(const Sink& sink) const
{
    const auto put = [&](const QString& path, const QString& text, bool page) {
        return sink(path, text.toUtf8(), page);
    };
    const auto issueHref = [&](int issue, const QString& root) {
        return root + QStringLiteral("issue/") + m.issues[std::size_t(issue)].file;
    };
    // Names as text: a link in every row of every issue would make the site a sixth
    // larger; the search's results and the list of authors lead to their pages.
    const auto authorName = [&](const SiteArticle& a) {
        return a.author < 0 ? QString() : m.authors[std::size_t(a.author)].name;
    };
    const auto categoryName = [&](const SiteArticle& a) {
        return a.category < 0 ? QString() : m.categories[std::size_t(a.category)].name;
    };

    // The front page, the search, first: it marks the folder as a site of this program.
    {
        // meta.js stands before search.js at the page's end because plain scripts run in order:
        // the summary is there by the time search.js starts, and so are the form and the results
        // element.
        QString s = pageStart(kSiteName, QString(), true);
        s += QStringLiteral("<h1>") + kSiteName + QStringLiteral("</h1>\n<p>") + articlesCount(m.articles.size())
             + QStringLiteral(" in ")
             + countOf(qint64(m.issues.size()), QStringLiteral("issue"), QStringLiteral("issues"))
             + QStringLiteral(".</p>\n"
                              "<form id=\"search\" role=\"search\" action=\"#\">\n"
                              "<label for=\"q\">Search titles, authors, categories and years</label>\n"
                              "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
                              "aria-describedby=\"hint\">\n"
                              "<button type=\"submit\">Search</button>\n"
                              "<p id=\"hint\" class=\"hint\">Every word must match; the last one may be the start "
                              "of a word. Accents and capitals do not matter.</p>\n"
                              "</form>\n"
                              "<p id=\"status\" role=\"status\" aria-live=\"polite\"></p>\n"
                              "<div id=\"results\"></div>\n"
                              "<noscript><p>The search needs JavaScript; the lists of volumes, authors and "
                              "categories do not.</p></noscript>\n"
                              "<script src=\"search/meta.js\"></script>\n<script src=\"search.js\"></script>\n")
             + kPageEnd;
        if (!put(QStringLiteral("index.html"), s, true))
            return false;
    }

    // Assets.
    if (!sink(QStringLiteral("style.css"), asset("style.css"), false))
        return false;
    if (!sink(QStringLiteral("search.js"), asset("search.js"), false))
        return false;

    // The search's summary: its size, the categories, the word files there are.
    {
        // The chunk sizes tell how to find a row: article k is entry k % kRowsPerChunk of file k /
        // kRowsPerChunk in search/r, and authors follow the same scheme in search/a. Categories
        // have no files of that kind, so all of them are listed here in model order, the order the
        // rows' numbers refer to.
        QString s = QStringLiteral("window.qmMeta={\"articles\":") + QString::number(m.articles.size())
                    + QStringLiteral(",\"chunk\":") + QString::number(kRowsPerChunk)
                    + QStringLiteral(",\"authorChunk\":") + QString::number(kAuthorsPerChunk)
                    + QStringLiteral(",\"categories\":[");
        for (std::size_t i = 0; i < m.categories.size(); ++i) {
            s += i ? QStringLiteral(",[") : QStringLiteral("[");
            appendJsString(s, m.categories[i].name);
            s += QLatin1Char(',');
            appendJsString(s, m.categories[i].file);
            s += QLatin1Char(']');
        }
        s += QStringLiteral("],\"shards\":[");
        bool first = true;
        // Each key listed has its file in search/w, so a word whose key is not here is in none of
        // the searched texts.
        for (const auto& [key, words] : m_shards) {
            if (!first)
                s += QLatin1Char(',');
            first = false;
            appendJsString(s, key);
        }
        s += QStringLiteral("]};\n");
        if (!put(QStringLiteral("search/meta.js"), s, false))
            return false;
    }

    // Volumes and issues.
    {
        QString s = pageStart(QStringLiteral("Volumes and issues — ") + kSiteName, QString());
        s += QStringLiteral("<h1>Volumes and issues</h1>\n");
        QString volume;
        for (std::size_t i = 0; i < m.issues.size(); ++i) {
            const SiteIssue& is = m.issues[i];
            // The i == 0 test matters when the first issue has no volume: it would equal the empty
            // start value, and its items would stand outside a list.
            if (i == 0 || is.volume != volume) {
                if (i)
                    s += QStringLiteral("</ul>\n");
                volume = is.volume;
                // The year is that of the first issue under the heading, even when the volume runs
                // into the next.
                s += QStringLiteral("<h2>Volume ") + htmlEscaped(orUnknown(volume))
                     + (is.year.isEmpty() ? QString() : QStringLiteral(" (") + htmlEscaped(is.year) + QLatin1Char(')'))
                     + QStringLiteral("</h2>\n<ul>\n");
            }
            s += QStringLiteral("<li>") + ownLink(issueHref(int(i), QString()), QStringLiteral("Issue ") + orUnknown(is.issue));
            if (!is.date.isEmpty())
                s += QStringLiteral(", ") + htmlEscaped(is.date);
            s += QStringLiteral(" (") + articlesCount(is.articles.size()) + QStringLiteral(")\n");
        }
        if (!m.issues.empty())
            s += QStringLiteral("</ul>\n");
        if (!put(QStringLiteral("volumes.html"), s + kPageEnd, true))
            return false;
    }

    // Lists of authors and of categories.
    const auto listPage = [&](const std::vector<SitePerson>& people, const QString& title, const QString& folder) {
        QString s = pageStart(title + QStringLiteral(" — ") + kSiteName, QString());
        s += QStringLiteral("<h1>") + title + QStringLiteral("</h1>\n<ul class=\"names\">\n");
        for (const SitePerson& p : people)
            s += QStringLiteral("<li>") + ownLink(folder + p.file, p.name) + QStringLiteral(" (")
                 + groupedDigits(qint64(p.articles.size())) + QStringLiteral(")\n");
        return s + QStringLiteral("</ul>\n") + kPageEnd;
    };
    if (!put(QStringLiteral("authors.html"), listPage(m.authors, QStringLiteral("Authors"), QStringLiteral("author/")),
             true))
        return false;
    if (!put(QStringLiteral("categories.html"),
             listPage(m.categories, QStringLiteral("Categories"), QStringLiteral("category/")), true))
        return false;

    // One page per issue: its contents in page order.
    const QString up = QStringLiteral("../");
    for (std::size_t i = 0; i < m.issues.size(); ++i) {
        const SiteIssue& is = m.issues[i];
        const QString title = issueTitle(is);
        QString s = pageStart(title + QStringLiteral(" — ") + kSiteName, up);
        s += QStringLiteral("<h1>") + htmlEscaped(title) + QStringLiteral("</h1>\n<p class=meta>");
        QStringList about;
        // Values are escaped before the join, since the result is put into the page as it is. The
        // count is added last in any case, so the line is not empty even without a date.
        for (const QString& v : {is.date, is.year, is.periodicity, is.notes})
            if (!v.isEmpty())
                about << htmlEscaped(v);
        about << articlesCount(is.articles.size());
        s += about.join(QStringLiteral(" · ")) + QStringLiteral("</p>\n");
        if (!is.articles.empty()) {
            s += headRow({"Page", "Title", "Author", "Category", "Notes"});
            for (int k : is.articles) {
                const SiteArticle& a = m.articles[std::size_t(k)];
                // This id is the target of the "#a" links on the author and category pages, so
                // both sides must use place: the third article of an issue is a3.
                s += QStringLiteral("<tr id=a") + QString::number(a.place) + QLatin1Char('>');
                // Empty cells at the end of a row are left out, as HTML allows.
                // A part beside its page, as the search's results show it.
                const QString page = a.part.isEmpty() ? a.page : a.page + QStringLiteral(" (part ") + a.part + QLatin1Char(')');
                const QString cells[] = {page, a.title, authorName(a), categoryName(a), a.notes};
                int used = std::size(cells);
                // Only the tail is cut: with category and notes empty, used drops from 5 to 3, but
                // an empty author before a filled category keeps its cell, or the category would
                // slip into the wrong column.
                while (used > 0 && cells[used - 1].isEmpty())
                    --used;
                for (int c = 0; c < used; ++c)
                    s += cell(cells[c]);
                s += QLatin1Char('\n');
            }
            s += kTableEnd;
        }
        s += QStringLiteral("<nav aria-label=Issues class=pager>");
        // Neighbours share the folder, so the bare file name will do. The test keeps i - 1 from
        // wrapping, as i is unsigned.
        if (i > 0)
            s += QStringLiteral("<a rel=prev href=") + m.issues[i - 1].file + QStringLiteral(">Previous issue</a> ");
        s += QStringLiteral("<a href=../volumes.html>All issues</a>");
        if (i + 1 < m.issues.size())
            s += QStringLiteral(" <a rel=next href=") + m.issues[i + 1].file + QStringLiteral(">Next issue</a>");
        s += QStringLiteral("</nav>\n");
        if (!put(QStringLiteral("issue/") + is.file, s + kPageEnd, true))
            return false;
    }

    // One page per author: their articles by year.
    for (const SitePerson& p : m.authors) {
        QString s = pageStart(p.name + QStringLiteral(" — ") + kSiteName, up);
        s += QStringLiteral("<h1>") + htmlEscaped(p.name) + QStringLiteral("</h1>\n");
        if (!p.notes.isEmpty())
            s += QStringLiteral("<p>") + htmlEscaped(p.notes) + QStringLiteral("</p>\n");
        s += QStringLiteral("<p class=meta>") + articlesCount(p.articles.size()) + QStringLiteral("</p>\n");
        if (!p.articles.empty()) {
            s += headRow({"Year", "Issue", "Page", "Title"});
            for (int k : p.articles) {
                const SiteArticle& a = m.articles[std::size_t(k)];
                // Used without a check, so a.issue must be a real position and not -1;
                // readSiteModel takes its issues from the article table as well as from the dates.
                const SiteIssue& is = m.issues[std::size_t(a.issue)];
                s += QStringLiteral("<tr>") + cell(is.year) + QStringLiteral("<td>")
                     + ownLink(issueHref(a.issue, up) + QStringLiteral("#a") + QString::number(a.place),
                               orUnknown(is.volume) + QLatin1Char('/') + orUnknown(is.issue))
                     + cell(a.page) + cell(a.title) + QLatin1Char('\n');
            }
            s += kTableEnd;
        }
        if (!put(QStringLiteral("author/") + p.file, s + kPageEnd, true))
            return false;
    }

    // One page per category: the issues that have its articles, by year, each
    // linked to the first of them, with how many when more than one. (Its
    // articles themselves, a tenth of the index for some, are the search's: a
    // category's words find them.)
    for (const SitePerson& p : m.categories) {
        QString s = pageStart(p.name + QStringLiteral(" — ") + kSiteName, up);
        s += QStringLiteral("<h1>") + htmlEscaped(p.name) + QStringLiteral("</h1>\n");
        if (!p.notes.isEmpty())
            s += QStringLiteral("<p>") + htmlEscaped(p.notes) + QStringLiteral("</p>\n");
        s += QStringLiteral("<p class=meta>") + articlesCount(p.articles.size()) + QStringLiteral(" in ");
        // The list is built in body first, because the line above it needs the number of issues,
        // known only after the loop.
        int issueCount = 0;
        QString body, year;
        bool open = false;
        // Each round takes one run of neighbouring articles with the same issue and jumps to its
        // end. Articles of issues 4, 4, 4, 7 give a first run from 0 to 3, shown with "(3)", then
        // one from 3 to 4 without a number, and issueCount ends at 2.
        for (std::size_t k = 0; k < p.articles.size();) {
            const SiteArticle& a = m.articles[std::size_t(p.articles[k])];
            std::size_t end = k + 1;
            while (end < p.articles.size() && m.articles[std::size_t(p.articles[end])].issue == a.issue)
                ++end;
            const SiteIssue& is = m.issues[std::size_t(a.issue)];
            // open is needed beside the comparison, as a first issue without a year equals the
            // empty start value and would get no heading or list. The year is compared with the
            // previous run only, so one that returns later gets another heading.
            if (!open || is.year != year) {
                if (open)
                    body += QStringLiteral("</ul>\n");
                open = true;
                year = is.year;
                body += QStringLiteral("<h2>") + (year.isEmpty() ? QStringLiteral("Year unknown") : htmlEscaped(year))
                        + QStringLiteral("</h2>\n<ul class=inline>\n");
            }
            body += QStringLiteral("<li>")
                    + ownLink(issueHref(a.issue, up) + QStringLiteral("#a") + QString::number(a.place),
                              orUnknown(is.volume) + QLatin1Char('/') + orUnknown(is.issue))
                    + (end - k > 1 ? QStringLiteral(" (%1)").arg(end - k) : QString()) + QLatin1Char('\n');
            ++issueCount;
            k = end;
        }
        if (open)
            body += QStringLiteral("</ul>\n");
        s += countOf(issueCount, QStringLiteral("issue"), QStringLiteral("issues"))
             + QStringLiteral(" (volume/issue; in brackets, how many when more than one)</p>\n") + body;
        if (!put(QStringLiteral("category/") + p.file, s + kPageEnd, true))
            return false;
    }

    // The word files.
    for (const auto& [key, words] : m_shards) {
        // The file is a call to a function the page must already have defined. With a word in the
        // titles of articles 0 and 1 and elsewhere in article 40, its entry reads "00~X8": title
        // postings, "~", the others.
        QString s = QStringLiteral("qmWords(");
        appendJsString(s, key);
        s += QStringLiteral(",{");
        bool first = true;
        for (const auto& [word, postings] : words) {
            if (!first)
                s += QLatin1Char(',');
            first = false;
            appendJsString(s, word);
            s += QStringLiteral(":\"") + postingsText(postings.title) + QLatin1Char('~')
                 + postingsText(postings.other) + QLatin1Char('"');
        }
        s += QStringLiteral("});\n");
        if (!put(QStringLiteral("search/w/") + key + QStringLiteral(".js"), s, false))
            return false;
    }

    // The rows the results show, kRowsPerChunk articles a file, a list per column:
    // the chunk's issues with how many of its rows each holds, then the pages,
    // titles, authors (into the name files), categories and, when any has one, parts.
    for (std::size_t first = 0, n = 0; first < m.articles.size(); first += kRowsPerChunk, ++n) {
        const std::size_t end = std::min(m.articles.size(), first + kRowsPerChunk);
        std::vector<std::pair<int, int>> issues; // the chunk's issues in the order met, and their rows
        QString pages, titles, authors, categories, parts;
        bool anyPart = false;
        for (std::size_t k = first; k < end; ++k) {
            const SiteArticle& a = m.articles[k];
            // Counts runs: rows of issues 4, 4, 4, 7 give (4, 3) and (7, 1). An issue cut by the
            // end of a chunk appears again in the next one with the rest of its rows.
            if (issues.empty() || issues.back().first != a.issue)
                issues.emplace_back(a.issue, 0);
            ++issues.back().second;
            const QString sep = k == first ? QString() : QStringLiteral(",");
            pages += sep;
            appendJsValue(pages, a.page);
            titles += sep;
            appendJsString(titles, a.title);
            authors += sep + QString::number(a.author);
            categories += sep + QString::number(a.category);
            parts += sep;
            // Parts are collected from the first row on, since only the loop's end tells whether a
            // row has one, and the list must line up with the others row by row.
            appendJsValue(parts, a.part);
            anyPart = anyPart || !a.part.isEmpty();
        }
        QString s = QStringLiteral("qmRows(") + QString::number(n) + QStringLiteral(",[");
        for (std::size_t i = 0; i < issues.size(); ++i) {
            // Written as the page name, three strings, the first article and the row count. If the
            // issue starts at article 120 and its articles follow one another, article 123 is at
            // place 123 - 120 + 1 = 4.
            const SiteIssue& is = m.issues[std::size_t(issues[i].first)];
            s += i ? QStringLiteral(",[") : QStringLiteral("[");
            appendJsString(s, is.file);
            for (const QString& v : {is.volume, is.issue, is.year}) {
                s += QLatin1Char(',');
                appendJsString(s, v);
            }
            // The place of the issue's first article in the index: a row's place
            // on the issue's page follows from its own.
            s += QLatin1Char(',') + QString::number(is.articles.empty() ? 0 : is.articles.front()) + QLatin1Char(',')
                 + QString::number(issues[i].second) + QLatin1Char(']');
        }
        s += QStringLiteral("],[") + pages + QStringLiteral("],[") + titles + QStringLiteral("],[") + authors
             + QStringLiteral("],[") + categories + QLatin1Char(']');
        if (anyPart)
            s += QStringLiteral(",[") + parts + QLatin1Char(']');
        s += QStringLiteral(");\n");
        if (!put(QStringLiteral("search/r/") + QString::number(n) + QStringLiteral(".js"), s, false))
            return false;
    }

    // The authors' names and page names the rows point to, kAuthorsPerChunk a file.
    for (std::size_t first = 0, n = 0; first < m.authors.size(); first += kAuthorsPerChunk, ++n) {
        // Entries keep the order of m.authors, because the rows hold positions in it; leaving out
        // an author without articles would shift those that follow.
        QString s = QStringLiteral("qmAuthors(") + QString::number(n) + QStringLiteral(",[");
        for (std::size_t k = first; k < std::min(m.authors.size(), first + kAuthorsPerChunk); ++k) {
            s += k == first ? QStringLiteral("[") : QStringLiteral(",\n[");
            appendJsString(s, m.authors[k].name);
            s += QLatin1Char(',');
            appendJsString(s, m.authors[k].file);
            s += QLatin1Char(']');
        }
        s += QStringLiteral("]);\n");
        if (!put(QStringLiteral("search/a/") + QString::number(n) + QStringLiteral(".js"), s, false))
            return false;
    }
    return true;
}

} // namespace qm
