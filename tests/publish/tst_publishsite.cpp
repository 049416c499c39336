// The index published as a website: what the pages and the search data hold,
// the same bytes from the same index, and a folder that is never left half
// written nor taken from its owner.
#include "core/errors.h"
#include "publish/publishsite.h"
#include "publish/sitemodel.h"
#include "publish/sitepages.h"
#include "support/fixturedb.h"
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList extraRows()
{
    return {
        "insert into authors values (4, 'Hans Müller', NULL)",
        "insert into authors values (5, 'Zoë <b>Élan</b> & Co', NULL)",
        "insert into qm_idx values (7, 2, 4, 14, 1, 'A Müller inkwell for <script>alert(1)</script>', NULL, 4, "
        "'Say \"hi\" & <go>')",
        "insert into qm_idx values (8, 2, 4, 20, 3, 'Straße und Tinte', NULL, 5, NULL)",
        // An issue with no issue-date row and a volume no file name should hold.
        "insert into qm_idx values (9, '../x', 9, 1, 1, 'Odd volume', NULL, 1, NULL)",
    };
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> siteFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(root.relativeFilePath(path), readAll(path));
    }
    return files;
}

// The article numbers a word file gives a word, title and other fields together.
std::vector<int> decodePostings(const QString& text)
{
    static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_");
    std::vector<int> out;
    int acc = 0, last = -1;
    for (QChar c : text) {
        const int v = int(digits.indexOf(c));
        acc = acc * 32 + (v & 31);
        if (v < 32) {
            last += acc + 1;
            out.push_back(last);
            acc = 0;
        }
    }
    return out;
}

} // namespace

class TestPublishSite : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = fixture::createDatabase(m_dir.path(), fixture::sampleRows() + extraRows());
    }

    void wordsAreFoldedAndSplitAsTheSearchScriptSplitsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("firstKey");
        QTest::newRow("accents and case") << "Müller ÉLAN" << QStringList{"muller", "elan"} << "mu";
        QTest::newRow("apostrophe and hyphen") << "O'Brannagh steam-bent" << QStringList{"o", "brannagh", "steam", "bent"}
                                               << "o";
        QTest::newRow("sharp s") << "Straße" << QStringList{"strasse"} << "st";
        QTest::newRow("digits") << "100% safe, 1951" << QStringList{"100", "safe", "1951"} << "10";
        QTest::newRow("a letter with no decomposition") << "Øre" << QStringList{"øre"} << "_f8r";
        QTest::newRow("nothing to find") << " -- " << QStringList{} << "";
    }
    void wordsAreFoldedAndSplitAsTheSearchScriptSplitsThem()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(QString, firstKey);
        QCOMPARE(qm::searchWords(text), words);
        if (!words.isEmpty())
            QCOMPARE(qm::wordShardKey(words.first()), firstKey);
    }

    void postingsRoundTrip()
    {
        const std::vector<int> numbers{0, 1, 2, 31, 32, 33, 1000, 1031, 179999};
        const QString text = qm::postingsText(numbers);
        QCOMPARE(decodePostings(text), numbers);
        QVERIFY(!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\\')) && !text.contains('~'));
    }

    void thePagesHoldTheIndexEscaped()
    {
        QTemporaryDir out;
        const QString site = out.filePath(QStringLiteral("site"));
        const auto summary = qm::publishSite(m_db, site);
        QVERIFY(summary);
        QCOMPARE(summary->articles, 9);
        const QMap<QString, QByteArray> files = siteFiles(site);
        QCOMPARE(summary->files, files.size());
        QCOMPARE(summary->changed, files.size());
        qint64 bytes = 0;
        int pages = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            bytes += it.value().size();
            if (!it.key().endsWith(QLatin1String(".html")))
                continue;
            ++pages;
            const QString page = QString::fromUtf8(it.value());
            // Nothing from elsewhere, a policy that says so, and a way past the links.
            QVERIFY2(page.contains(QLatin1String("<meta http-equiv=Content-Security-Policy content=\"default-src 'none'")),
                     qPrintable(it.key()));
            QVERIFY2(!page.contains(QLatin1String("http:")) && !page.contains(QLatin1String("https:"))
                         && !page.contains(QLatin1String("//")),
                     qPrintable(it.key()));
            QVERIFY2(page.contains(QLatin1String("<a class=skip href=#main>")) && page.contains(QLatin1String("<main id=main>")),
                     qPrintable(it.key()));
            QVERIFY2(page.contains(QLatin1String("<h1>")), qPrintable(it.key()));
            // No value's markup ever reaches a page as markup.
            QVERIFY2(!page.contains(QLatin1String("<script>alert")) && !page.contains(QStringLiteral("<b>Élan")),
                     qPrintable(it.key()));
        }
        QCOMPARE(summary->bytes, bytes);
        QCOMPARE(summary->pages, pages);
        // index, volumes, authors, categories; five issues (with the odd one), five authors, three categories
        QCOMPARE(pages, 4 + 5 + 5 + 3);

        const QString index = QString::fromUtf8(files.value(QStringLiteral("index.html")));
        QVERIFY(index.contains(QLatin1String("<label for=\"q\">")));
        QVERIFY(index.contains(QLatin1String("<script src=\"search/meta.js\"></script>")));
        QVERIFY(index.contains(QLatin1String("9 articles in 5 issues")));

        // The issue: contents in page order, with parts and notes, every value escaped.
        const QString issue = QString::fromUtf8(files.value(QStringLiteral("issue/2-4.html")));
        QVERIFY(issue.contains(QLatin1String("<h1>Volume 2, issue 4</h1>")));
        QVERIFY(issue.contains(QStringLiteral("February 1951 · 1951 · bimonthly · 4 articles")));
        const qsizetype steam = issue.indexOf(QLatin1String("Steam-bent quills"));
        const qsizetype iron = issue.indexOf(QLatin1String("Iron gall ink: 100% safe?"));
        const qsizetype muller = issue.indexOf(QStringLiteral("A Müller inkwell for &lt;script&gt;alert(1)&lt;/script&gt;"));
        QVERIFY(steam > 0 && steam < iron && iron < muller);
        QVERIFY(issue.contains(QLatin1String("<td>Say &quot;hi&quot; &amp; &lt;go&gt;")));
        QVERIFY(issue.contains(QStringLiteral("<tr id=a3><td>14<td>A Müller")));
        QVERIFY(issue.contains(QStringLiteral("<td>Hans Müller<td>Fountain pens<td>Say")));
        // Empty cells at a row's end are left out.
        QVERIFY(issue.contains(QRegularExpression(QStringLiteral("Straße und Tinte<td>Zoë [^\n]*<td>[^<\n]+\n"))));
        const QString parts = QString::fromUtf8(files.value(QStringLiteral("issue/1-1.html")));
        QVERIFY(parts.contains(QLatin1String("<tr id=a2><td>7 (part 1)<td>My grandfather's inkwell")));

        // A volume that is no number still gets a page of a safe name.
        QVERIFY(files.contains(QStringLiteral("issue/_2e_2e_2fx-9.html")));

        // The author: articles by year, with a count; the odd name escaped.
        QVERIFY(files.value(QStringLiteral("author/2.html")).contains("<h1>Bertram O'Brannagh</h1>"));
        const QString author = QString::fromUtf8(files.value(QStringLiteral("author/1.html")));
        QVERIFY(author.contains(QLatin1String("3 articles")));
        const qsizetype y1950 = author.indexOf(QLatin1String("<tr><td>1950")),
                        y1951 = author.indexOf(QLatin1String("<tr><td>1951")),
                        unknown = author.indexOf(QLatin1String("<tr><td><td>"));
        QVERIFY(y1950 > 0 && y1950 < y1951 && y1951 < unknown);
        QVERIFY(author.contains(QLatin1String("<a href=../issue/1-1.html#a1>1/1</a>")));
        QVERIFY(files.value(QStringLiteral("author/5.html")).contains("<h1>Zoë &lt;b&gt;Élan&lt;/b&gt; &amp; Co</h1>"));
        const QByteArray category = files.value(QStringLiteral("category/2.html"));
        QVERIFY(category.contains("2 articles in 2 issues"));
        QVERIFY(category.contains("<h2>1950</h2>\n<ul class=inline>\n<li><a href=../issue/1-1.html#a2>1/1</a>\n"
                                  "<li><a href=../issue/1-2.html#a1>1/2</a>\n</ul>"));
        // Only the search page may run a script.
        QVERIFY(!category.contains("script-src"));
        QVERIFY(index.contains(QLatin1String("script-src 'self'")));

        // The search data: "muller" in the file of "mu", found in the title of the
        // seventh article in the index's order and in its author.
        const QString mu = QString::fromUtf8(files.value(QStringLiteral("search/w/mu.js")));
        const QRegularExpression entry(QStringLiteral("\"muller\":\"([^~\"]*)~([^\"]*)\""));
        const QRegularExpressionMatch m = entry.match(mu);
        QVERIFY2(m.hasMatch(), qPrintable(mu));
        QCOMPARE(decodePostings(m.captured(1)), std::vector<int>{6});
        QCOMPARE(decodePostings(m.captured(2)), std::vector<int>{6});
        QVERIFY(files.value(QStringLiteral("search/w/st.js")).contains("\"strasse\""));
        QVERIFY(files.value(QStringLiteral("search/w/19.js")).contains("\"1951\""));
        // Rows and words in plain ASCII, markup written as escapes.
        const QByteArray rows = files.value(QStringLiteral("search/r/0.js"));
        QVERIFY(rows.contains("\"A M\\u00fcller inkwell for \\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""));
        // A row names its author by place in the files of names, 32 a file.
        const QByteArray names = files.value(QStringLiteral("search/a/0.js"));
        QVERIFY2(names.contains("[\"Hans M\\u00fcller\",\""), names.constData());
        QVERIFY(!rows.contains("Hans"));
        for (const QByteArray& js : {rows, names, files.value(QStringLiteral("search/meta.js"))})
            for (char c : js)
                QVERIFY(uchar(c) < 0x80);
    }

    void theSameIndexGivesTheSameBytesAndChangesOnlyWhatChanged()
    {
        QTemporaryDir out;
        const QString a = out.filePath(QStringLiteral("a")), b = out.filePath(QStringLiteral("b"));
        QVERIFY(qm::publishSite(m_db, a));
        QVERIFY(qm::publishSite(m_db, b));
        const QMap<QString, QByteArray> first = siteFiles(a);
        QCOMPARE(siteFiles(b), first);

        // Republished unchanged: nothing changed, and each file keeps its time.
        const QDateTime before = QFileInfo(QDir(a).filePath(QStringLiteral("issue/1-1.html"))).lastModified();
        QTest::qWait(20);
        auto again = qm::publishSite(m_db, a);
        QVERIFY(again);
        QCOMPARE(again->changed, 0);
        QCOMPARE(again->removed, 0);
        QCOMPARE(QFileInfo(QDir(a).filePath(QStringLiteral("issue/1-1.html"))).lastModified(), before);

        // One title changed: its issue, its author, its words and its rows; not the rest.
        QTemporaryDir copyDir;
        const QString db = copyDir.filePath(QStringLiteral("QM_idx.db"));
        QVERIFY(QFile::copy(m_db, db));
        fixture::exec(db, QStringLiteral("update qm_idx set title = 'The golden quill' where pk_qm_idx = 1"));
        again = qm::publishSite(db, a);
        QVERIFY(again);
        QVERIFY2(again->changed >= 3 && again->changed <= 8, qPrintable(QString::number(again->changed)));
        const QMap<QString, QByteArray> now = siteFiles(a);
        QVERIFY(now.value(QStringLiteral("issue/1-1.html")) != first.value(QStringLiteral("issue/1-1.html")));
        QCOMPARE(now.value(QStringLiteral("issue/2-4.html")), first.value(QStringLiteral("issue/2-4.html")));
        QVERIFY(now.value(QStringLiteral("search/w/qu.js")).contains("\"quill\""));
    }

    void aFolderOfOtherFilesIsNeverTaken()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("mine"));
        QVERIFY(QDir().mkpath(folder));
        QFile own(QDir(folder).filePath(QStringLiteral("thesis.txt")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("my own work");
        own.close();
        QVERIFY_THROWS_EXCEPTION(qm::Error, qm::publishSite(m_db, folder));
        QCOMPARE(readAll(own.fileName()), QByteArray("my own work"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".part")));
        // Nor a folder of someone else's where the run keeps its part or the old site.
        for (const char* beside : {".part", ".old"}) {
            const QString site = out.filePath(QStringLiteral("site"));
            QVERIFY(qm::publishSite(m_db, site));
            const QString theirs = site + QLatin1String(beside);
            QVERIFY(QDir().mkpath(theirs));
            QFile kept(QDir(theirs).filePath(QStringLiteral("kept.txt")));
            QVERIFY(kept.open(QIODevice::WriteOnly));
            kept.close();
            QVERIFY_THROWS_EXCEPTION(qm::Error, qm::publishSite(m_db, site));
            QVERIFY(kept.exists());
            QVERIFY(QFileInfo::exists(QDir(site).filePath(QStringLiteral("index.html"))));
            QVERIFY(QDir(theirs).removeRecursively());
        }
        // A file where the folder should be.
        QVERIFY_THROWS_EXCEPTION(qm::Error, qm::checkSiteFolder(own.fileName()));
        // An empty folder and one not there yet are fine.
        QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("empty"))));
        qm::checkSiteFolder(out.filePath(QStringLiteral("empty")));
        qm::checkSiteFolder(out.filePath(QStringLiteral("new")));
    }

    void aStoppedOrFailedRunLeavesTheSiteAsItWas()
    {
        QTemporaryDir out;
        const QString site = out.filePath(QStringLiteral("site"));
        QVERIFY(qm::publishSite(m_db, site));
        const QMap<QString, QByteArray> before = siteFiles(site);
        // A part left by a killed run is cleared, not published.
        QVERIFY(QDir().mkpath(site + QStringLiteral(".part/issue")));
        QVERIFY(QFile::copy(QDir(site).filePath(QStringLiteral("index.html")), site + QStringLiteral(".part/index.html")));

        int calls = 0;
        const auto stopped = qm::publishSite(m_db, site, [&](int done, int total) {
            ++calls;
            return done < total / 2;
        });
        QVERIFY(!stopped);
        QVERIFY(calls > 1);
        QCOMPARE(siteFiles(site), before);
        QVERIFY(!QFileInfo::exists(site + QStringLiteral(".part")));

        // A database that is not there: an error, and the site untouched.
        QVERIFY_THROWS_EXCEPTION(qm::Error, qm::publishSite(out.filePath(QStringLiteral("none.db")), site));
        QCOMPARE(siteFiles(site), before);

        // A folder that can not be written: the error names it.
        QTemporaryDir locked;
        const QString parent = locked.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(parent));
        QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(parent).isWritable())
            QSKIP("the files' permissions do not bind this user (root)");
        QVERIFY_THROWS_EXCEPTION(qm::FileError, qm::publishSite(m_db, QDir(parent).filePath(QStringLiteral("s"))));
    }
};

QTEST_GUILESS_MAIN(TestPublishSite)
#include "tst_publishsite.moc"
