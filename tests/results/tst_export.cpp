/*
 * Checks what matches look like once they leave the program: CSV and HTML files, tab-separated
 * rows, references and search criteria in words. One fixture database serves the whole run; tests
 * that need rows open their own data set on it, and some narrow it to four awkward articles first.
 * File tests write into a folder that is replaced before each test, then compare the content and
 * look for left-over files. The wording tests are tables, with a _data slot feeding the slot of
 * the same name.
 */
#include "core/errors.h"
#include "matchesfixture.h"
#include "results/copymatches.h"
#include "query/criteriawords.h"
#include "results/exportmatches.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using qm::ExportColumn;
using qm::ExportFormat;

namespace {

// A file that can't be opened reads as a marker text, so a missing export can't pass for an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the caller
// carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each pair is a printed title and its field name. The comma in AUTHOR, NAME forces quotes in CSV
// and must stay bare elsewhere.
const std::vector<ExportColumn> kColumns{{QStringLiteral("TITLE"), QStringLiteral("title")},
                                         {QStringLiteral("PAGE"), QStringLiteral("page")},
                                         {QStringLiteral("AUTHOR, NAME"), QStringLiteral("author_name")},
                                         {QStringLiteral("NOTES"), QStringLiteral("notes")}};

// Articles 2, 3, 7 and 8, by title descending: a quoted and a multi-line note,
// accents, an empty title (last) and empty notes.
void narrow(qm::DataSet& set)
{
    // Captured by value below, as the data set calls the filter after this function has returned.
    const QStringList keep{"2", "3", "7", "8"};
    set.setFilter([keep](const qm::DataSet& s, int row) { return keep.contains(s.storedValue(row, 0)); });
    set.setFiltered(true);
    // True means descending. Articles 2 and 8 share a title and keep the query's order, so the
    // rows are 3, 2, 8, 7.
    set.setSortKeys({{set.fieldIndex(QStringLiteral("title")), true}});
}

// Everything written in the folder but the named files: a temporary file left behind.
QStringList strays(const QString& dir, const QStringList& known)
{
    QStringList out = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& k : known)
        out.removeAll(k);
    return out;
}

} // namespace

class TstExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_fixtureDir;
    QString m_db;
    // Assigning a new folder deletes the previous one, so strays() sees what the running test
    // wrote and nothing older.
    std::unique_ptr<QTemporaryDir> m_out;

private slots:
    // Kept in a folder apart from m_out, or strays() would report the database too.
    void initTestCase() { m_db = fixture::createDatabase(m_fixtureDir.path(), matches::rows()); }
    void init() { m_out = std::make_unique<QTemporaryDir>(); }

    void csvBytes()
    {
        auto set = matches::open(m_db);
        narrow(*set);
        const QString path = m_out->filePath(QStringLiteral("matches.csv"));
        QVERIFY(qm::exportMatches(*set, kColumns, ExportFormat::Csv, path));
        // Records end in CR LF, while the break inside the quoted note stays a bare LF. The c of
        // Écrit is written \x63 because a hex escape takes in the hex digits that follow it: \x89c
        // would be one oversized character.
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "TITLE,PAGE,\"AUTHOR, NAME\",NOTES\r\n"
            "Zo\xC3\xAB's inkwell,100,\xC3\x89mile Ashdown,\"Said \"\"never\"\", twice\"\r\n"
            "Issue 9 reviewed,2,Zo\xC3\xAB Adams,\"Two\nlines\"\r\n"
            "Issue 9 reviewed,2,\xC3\x89mile Ashdown,\xC3\x89\x63rit \xC3\xA0 la main\r\n"
            ",10,Zo\xC3\xAB Adams,\r\n";
        QCOMPARE(readAll(path), expected);
        QCOMPARE(strays(m_out->path(), {"matches.csv"}), QStringList());
    }

    void htmlEscapesEverything()
    {
        auto set = matches::open(m_db);
        narrow(*set);
        const QString path = m_out->filePath(QStringLiteral("matches.html"));
        QVERIFY(
            qm::exportMatches(*set, kColumns, ExportFormat::Html, path, QStringLiteral("Title contains <b> & \"x\"")));
        const QString html = QString::fromUtf8(readAll(path));
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")));
        QVERIFY(html.contains(QStringLiteral("<title>Title contains &lt;b&gt; &amp; &quot;x&quot;</title>")));
        QVERIFY(html.contains(QStringLiteral("<h1>Title contains &lt;b&gt; &amp; &quot;x&quot;</h1>")));
        QVERIFY(
            html.contains(QStringLiteral("<tr><th>TITLE</th><th>PAGE</th><th>AUTHOR, NAME</th><th>NOTES</th></tr>")));
        QVERIFY(html.contains(
            QStringLiteral("<tr><td>Zoë&#39;s inkwell</td><td>100</td><td>Émile Ashdown</td>"
                           "<td>Said &quot;never&quot;, twice</td></tr>\n"
                           "<tr><td>Issue 9 reviewed</td><td>2</td><td>Zoë Adams</td><td>Two<br>lines</td></tr>")));
        QVERIFY(html.contains(
            QStringLiteral("<tr><td></td><td>10</td><td>Zoë Adams</td><td></td></tr>\n</tbody>\n</table>")));
        // Four rows of four columns give 16 cells; the titles use th and don't count. More would
        // mean that filtered-out rows were exported, fewer that an empty value lost its cell.
        QCOMPARE(html.count(QStringLiteral("<td>")), 4 * 4);
        QVERIFY(html.endsWith(QStringLiteral("</html>\n")));
    }

    // The filter column is an index into exportFilters(): 0 is CSV, 1 is HTML. A known suffix wins
    // in either case, so list.CSV with filter 1 gives CSV; .txt falls back to the filter.
    void formatFromNameOrFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("format");
        QTest::newRow("csv suffix beats the filter") << "list.CSV" << 1 << int(ExportFormat::Csv);
        QTest::newRow("html suffix") << "list.html" << 0 << int(ExportFormat::Html);
        QTest::newRow("htm suffix") << "list.htm" << 0 << int(ExportFormat::Html);
        QTest::newRow("no suffix: the filter") << "list" << 1 << int(ExportFormat::Html);
        QTest::newRow("other suffix: the filter") << "list.txt" << 0 << int(ExportFormat::Csv);
    }
    void formatFromNameOrFilter()
    {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(int, format);
        QCOMPARE(int(qm::exportFormatOf(name, qm::exportFilters().at(filter))), format);
    }

    // A write that fails part-way (the file size limit stands in for a full disk),
    // a cancel, and targets that cannot be files: the earlier file stays whole.
    void refusedExportKeepsTheEarlierFile()
    {
        auto set = matches::open(m_db);
        const QString path = m_out->filePath(QStringLiteral("matches.csv"));
        const QByteArray earlier = "earlier export\r\n";
        writeFile(path, earlier);

        // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Room for the byte order mark and title line (36 bytes) but not for the rows after them.
        // The hard limit is left as it was, so the old soft one can be set again.
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        QString message;
        QString named;
        try {
            qm::exportMatches(*set, kColumns, ExportFormat::Csv, path);
        } catch (const qm::FileError& e) {
            message = e.message();
            named = e.fileName();
        }
        // Restored before the checks: a failing QCOMPARE returns at once and would leave the limit
        // on the process for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(named, path);
        // More than 4 characters beyond the path means the colon, the space and at least 3
        // characters of reason.
        QVERIFY2(message.startsWith(path + QStringLiteral(": ")) && message.size() > path.size() + 4,
                 qPrintable(message));
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(strays(m_out->path(), {"matches.csv"}), QStringList());

        int calls = 0;
        // Returning false cancels, and this callback does so once done reaches total. Even a
        // cancel that late must leave the earlier file alone.
        QVERIFY(!qm::exportMatches(*set, kColumns, ExportFormat::Csv, path, {}, [&](int done, int total) {
            ++calls;
            return done < total;
        }));
        QCOMPARE(calls, 1);
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(strays(m_out->path(), {"matches.csv"}), QStringList());

        QVERIFY(QDir(m_out->path()).mkdir(QStringLiteral("folder.csv")));
        // A folder stands where the first file should go; the second path treats matches.csv as a
        // folder.
        const QStringList impossible{m_out->filePath(QStringLiteral("folder.csv")),
                                     m_out->filePath(QStringLiteral("matches.csv/inside.csv"))};
        for (const QString& target : impossible) {
            bool refused = false;
            try {
                qm::exportMatches(*set, kColumns, ExportFormat::Csv, target);
            } catch (const qm::FileError& e) {
                // The error must name the target the caller gave, not a temporary file. Without an
                // exception, refused stays false.
                refused = e.fileName() == target && e.message().size() > target.size() + 4;
            }
            QVERIFY2(refused, qPrintable(target));
        }
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(strays(m_out->path(), {"matches.csv", "folder.csv"}), QStringList());
    }

    void copyRowsAsTabSeparatedText()
    {
        auto set = matches::open(m_db);
        narrow(*set);
        // 1 and 3 are rows of the narrowed, sorted set (articles 2 and 7), not keys. The note's
        // line break becomes a space, as it would otherwise start a new row, and empty values keep
        // their tabs.
        const QString text = qm::tabSeparatedRows(*set, kColumns, {1, 3});
        QCOMPARE(text, QStringLiteral("TITLE\tPAGE\tAUTHOR, NAME\tNOTES\n"
                                      "Issue 9 reviewed\t2\tZoë Adams\tTwo lines\n"
                                      "\t10\tZoë Adams\t\n"));
    }

    // A missing piece takes its punctuation along: article 7, without a title, goes from the
    // author straight to the magazine. Article 5 has a volume beyond 32 bits, to be printed whole.
    void copyReference_data()
    {
        QTest::addColumn<int>("article");
        QTest::addColumn<QString>("magazine");
        QTest::addColumn<QString>("reference");
        QTest::newRow("every piece") << 2 << "The Quillmaker"
                                     << "Adams, Zoë. \"Issue 9 reviewed\". The Quillmaker 1, no. 2 (February 1950): 2.";
        QTest::newRow("a season") << 3 << "QM"
                                  << "Ashdown, Émile. \"Zoë's inkwell\". QM 2, no. 3 (Winter 1949): 100.";
        QTest::newRow("no author, date or page") << 5 << "The Quillmaker"
                                                 << "\"apple ink\". The Quillmaker 90000000000, no. 9.";
        QTest::newRow("no title") << 7 << "The Quillmaker"
                                  << "Adams, Zoë. The Quillmaker 1, no. 2 (February 1950): 10.";
        QTest::newRow("no magazine title") << 1 << ""
                                           << "Adams, Zoe. \"Issue 10 reviewed\". 1, no. 1 (January 1950): 10.";
    }
    void copyReference()
    {
        QFETCH(int, article);
        QFETCH(QString, magazine);
        QFETCH(QString, reference);
        auto set = matches::open(m_db);
        // Unsorted and unfiltered, the set holds article n at row n - 1.
        QCOMPARE(qm::referenceOf(*set, article - 1, magazine), reference);
        // References follow the order of the rows given, with a newline between them and none at
        // the end. Article 1 gives the rows 0 and 0, and is expected twice.
        QCOMPARE(qm::referencesOf(*set, {article - 1, 0}, magazine),
                 reference + u'\n' + qm::referenceOf(*set, 0, magazine));
    }

    // Particles move with the surname, Jr. goes last, and of two authors just the first is turned.
    // A name that already has its comma keeps its order but loses the extra space.
    void authorSurnameFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("initial") << "Elspeth J. Dunmore"
                                 << "Dunmore, Elspeth J.";
        QTest::newRow("apostrophe") << "Ambrose O'Brannagh"
                                    << "O'Brannagh, Ambrose";
        QTest::newRow("particle") << "Bertram Van Inkel"
                                  << "Van Inkel, Bertram";
        QTest::newRow("two particles") << "Walter de la Mare"
                                       << "de la Mare, Walter";
        QTest::newRow("suffix") << "John Smith Jr."
                                << "Smith, John, Jr.";
        QTest::newRow("two authors") << "Agnes Inchbald and Kestrel Wickersham"
                                     << "Inchbald, Agnes, and Kestrel Wickersham";
        QTest::newRow("already turned") << "Dunmore,  Elspeth"
                                        << "Dunmore, Elspeth";
        QTest::newRow("one word") << "Anonymous"
                                  << "Anonymous";
        QTest::newRow("empty") << " "
                               << "";
    }
    void authorSurnameFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QCOMPARE(qm::authorSurnameFirst(name), written);
    }

    // An empty year is taken from the date, as in March 1960. A month without any year gives
    // nothing, while a year without a month stands alone.
    void issueMonthAndYear_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("written");
        QTest::newRow("month and year") << "January 1951"
                                        << "1951"
                                        << "January 1951";
        QTest::newRow("day and short month") << "15 Sep 1971"
                                             << "1971"
                                             << "September 1971";
        QTest::newRow("year from the date") << "March 1960"
                                            << ""
                                            << "March 1960";
        QTest::newRow("no month") << "Special issue"
                                  << "1955"
                                  << "1955";
        QTest::newRow("season") << "autumn 1950"
                                << "1950"
                                << "Autumn 1950";
        QTest::newRow("numeric date") << "1952-04-01"
                                      << "1952"
                                      << "April 1952";
        QTest::newRow("nothing known") << "Issue 7"
                                       << ""
                                       << "";
        QTest::newRow("month without a year") << "Jun"
                                               << ""
                                               << "";
    }
    void issueMonthAndYear()
    {
        QFETCH(QString, date);
        QFETCH(QString, year);
        QFETCH(QString, written);
        QCOMPARE(qm::issueMonthAndYear(date, year), written);
    }

    // Phrases follow the field index, not the order entered: 9 and 0 come out as volume, then
    // title. Volume and year read as equality, title and author name as a pattern.
    void criteriaInWords_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("criteria"); // index=text
        QTest::addColumn<QString>("words");
        QTest::newRow("none") << " AND " << QStringList{} << "All articles";
        QTest::newRow("equality and pattern, in the clause's order")
            << " AND " << QStringList{"9=Ink, \"blue\"", "0=3"} << "Volume is 3 and title contains “Ink, \"blue\"”";
        QTest::newRow("or") << " or " << QStringList{"6=Ashdown", "2=1950"}
                            << "Year is 1950 or author name contains “Ashdown”";
    }
    void criteriaInWords()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, criteria);
        QFETCH(QString, words);
        qm::CriteriaTexts texts;
        // Split at the first equals sign: the number picks the slot, and the rest is the text,
        // further equals signs included.
        for (const QString& c : criteria)
            texts[std::size_t(c.section(u'=', 0, 0).toInt())] = c.section(u'=', 1);
        QCOMPARE(qm::criteriaInWords(op, texts), words);
    }
};

QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
