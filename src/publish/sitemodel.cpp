/*
 * Reads the whole index through one connection into a SiteModel whose parts refer to each other by
 * position, not by database key. readSiteModel loads people first, then issues, then articles,
 * because each article row is resolved through the key-to-position maps the earlier steps filled.
 * Positions must therefore stay put once handed out: sorting one of the vectors afterwards would
 * break the references. The text helpers split and escape values into page names, search words and
 * search file names.
 */
#include "sitemodel.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include <QHash>
#include <algorithm>

namespace qm {

namespace {

const QString kOwner = QStringLiteral("Publish");

QString textOf(const char* cell, int len)
{
    return cell ? QString::fromUtf8(cell, len) : QString();
}

// NULL and '' are different issues to the engine; to the site too.
QString issueKey(const char* volume, int volumeLen, const char* issue, int issueLen)
{
    // The "v" keeps NULL ("n") apart from a stored text "n" ("vn"), and the separator keeps volume
    // 1, issue 23 apart from volume 12, issue 3.
    QString k = volume ? QLatin1Char('v') + QString::fromUtf8(volume, volumeLen) : QStringLiteral("n");
    k += QChar(0x1f);
    k += issue ? QLatin1Char('v') + QString::fromUtf8(issue, issueLen) : QStringLiteral("n");
    return k;
}

QString issueFileName(const char* volume, int volumeLen, const char* issue, int issueLen)
{
    const auto part = [](const char* s, int len) {
        // A lone "_" stands for NULL; safeFileName never yields it, since it puts hex digits after
        // each underscore. It also writes a hyphen inside a value as "_2d", so the "-" between the
        // parts is the only one. An empty volume with issue 5 gives "-5.html", a NULL one
        // "_-5.html".
        return s ? safeFileName(QString::fromUtf8(s, len)) : QStringLiteral("_");
    };
    return part(volume, volumeLen) + QLatin1Char('-') + part(issue, issueLen) + QStringLiteral(".html");
}

std::vector<SitePerson> readPeople(Connection& db, const QString& sql, QHash<qint64, int>& index)
{
    Statement st(db.handle(), sql, kOwner);
    std::vector<SitePerson> people;
    readRows(st, st.step(), {0, 1, 2}, [&](const char* const* cells, const int* lengths) {
        SitePerson p;
        p.key = QByteArray(cells[0], lengths[0]).toLongLong();
        p.name = textOf(cells[1], lengths[1]);
        p.notes = textOf(cells[2], lengths[2]);
        p.file = QString::number(p.key) + QStringLiteral(".html");
        people.push_back(std::move(p));
    });
    // By name as a reader looks one up: accents and case aside, then as written.
    std::vector<std::pair<QString, int>> order;
    order.reserve(people.size());
    for (int i = 0; i < int(people.size()); ++i)
        order.emplace_back(foldText(people[i].name), i);
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const SitePerson& pa = people[a.second];
        const SitePerson& pb = people[b.second];
        // The key as last resort makes the order total, so people with the same name do not change
        // places from run to run; std::sort alone promises nothing for ties.
        return pa.name != pb.name ? pa.name < pb.name : pa.key < pb.key;
    });
    std::vector<SitePerson> sorted;
    sorted.reserve(people.size());
    for (const auto& [folded, i] : order) {
        // The map must hold places in the sorted list, since articles store these; i is only the
        // place as read.
        index.insert(people[i].key, int(sorted.size()));
        sorted.push_back(std::move(people[i]));
    }
    return sorted;
}

} // namespace

QString safeFileName(const QString& value)
{
    QString out;
    // Goes by whole code points, so a character outside the BMP gives one code, not two. Capitals
    // are escaped too, which keeps names apart where a file system ignores case: "12A" becomes
    // "12_41".
    for (const char32_t c : value.toUcs4()) {
        if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z'))
            out += QChar(char16_t(c));
        else
            out += QLatin1Char('_') + QString::number(uint(c), 16);
    }
    return out;
}

QStringList searchWords(const QString& text)
{
    QStringList words;
    const QString folded = foldText(text);
    QString word;
    for (const char32_t c : folded.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

QString wordShardKey(const QString& word)
{
    // Cut by code points, so a surrogate pair is never split. "knots" goes to "kn", a
    // one-character word to a key of that character alone.
    const QList<uint> chars = word.toUcs4();
    return safeFileName(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                                          std::min<qsizetype>(chars.size(), 2)));
}

SiteModel readSiteModel(Connection& db)
{
    SiteModel m;
    // One snapshot: an edit saved meanwhile in the program is in every page or in none.
    Statement(db.handle(), QStringLiteral("begin"), kOwner).run();
    // Commits on return and on an exception alike. It is declared after begin has succeeded, and
    // the statements below live in inner blocks, so they are gone before the commit runs.
    struct End {
        sqlite3* db;
        ~End() { sqlite3_exec(db, "commit", nullptr, nullptr, nullptr); }
    } end{db.handle()};

    QHash<qint64, int> authorIndex, categoryIndex;
    m.authors = readPeople(db, QStringLiteral("select pk_authors, author_name, notes from authors"), authorIndex);
    m.categories =
        readPeople(db, QStringLiteral("select pk_categories, category, notes from categories"), categoryIndex);

    QHash<QString, int> issueIndex;
    {
        Statement st(db.handle(),
                     QStringLiteral("select volume, issue from qm_idx union select volume, issue from "
                                    "cross_issue_date order by 1, 2"),
                     kOwner);
        readRows(st, st.step(), {0, 1}, [&](const char* const* c, const int* l) {
            // 12 and '12' are two values to the engine but one page.
            const QString key = issueKey(c[0], l[0], c[1], l[1]);
            if (issueIndex.contains(key))
                return;
            SiteIssue is;
            is.volume = textOf(c[0], l[0]);
            is.issue = textOf(c[1], l[1]);
            is.file = issueFileName(c[0], l[0], c[1], l[1]);
            issueIndex.insert(key, int(m.issues.size()));
            m.issues.push_back(std::move(is));
        });
    }
    {
        // An issue entered twice in the issue dates: the first entry counts.
        Statement st(db.handle(),
                     QStringLiteral("select volume, issue, year, date, periodicity, notes from cross_issue_date "
                                    "order by pk_cross_issue_date desc"),
                     kOwner);
        // Later rows overwrite earlier ones, so descending keys leave the lowest key's values:
        // with entries 9 and 5 for one issue, 5 is applied last and replaces all four fields, even
        // with empty ones.
        readRows(st, st.step(), {0, 1, 2, 3, 4, 5}, [&](const char* const* c, const int* l) {
            const auto found = issueIndex.constFind(issueKey(c[0], l[0], c[1], l[1]));
            if (found == issueIndex.cend())
                return;
            SiteIssue& is = m.issues[std::size_t(*found)];
            is.year = textOf(c[2], l[2]);
            is.date = textOf(c[3], l[3]);
            is.periodicity = textOf(c[4], l[4]);
            is.notes = textOf(c[5], l[5]);
        });
    }
    {
        Statement st(db.handle(),
                     QStringLiteral("select pk_qm_idx, volume, issue, page, part, title, notes, cod_author, "
                                    "cod_category from qm_idx order by volume, issue, page, part, pk_qm_idx"),
                     kOwner);
        readRows(st, st.step(), {0, 1, 2, 3, 4, 5, 6, 7, 8}, [&](const char* const* c, const int* l) {
            SiteArticle a;
            a.key = QByteArray(c[0], l[0]).toLongLong();
            a.issue = issueIndex.value(issueKey(c[1], l[1], c[2], l[2]), -1);
            a.page = textOf(c[3], l[3]);
            a.part = textOf(c[4], l[4]);
            a.title = textOf(c[5], l[5]);
            a.notes = textOf(c[6], l[6]);
            // NULL keeps the default -1, and a code with no matching row gives -1 as well.
            if (c[7])
                a.author = authorIndex.value(QByteArray(c[7], l[7]).toLongLong(), -1);
            if (c[8])
                a.category = categoryIndex.value(QByteArray(c[8], l[8]).toLongLong(), -1);
            const int at = int(m.articles.size());
            if (a.issue >= 0) {
                std::vector<int>& inIssue = m.issues[std::size_t(a.issue)].articles;
                inIssue.push_back(at);
                a.place = int(inIssue.size());
            }
            if (a.author >= 0)
                m.authors[std::size_t(a.author)].articles.push_back(at);
            if (a.category >= 0)
                m.categories[std::size_t(a.category)].articles.push_back(at);
            m.articles.push_back(std::move(a));
        });
    }
    return m;
}

} // namespace qm
