// The delimited-text data set over the converted file, and the import's filter.
#include "core/errors.h"
#include "import/sdfdataset.h"
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <QtTest>

namespace {

// The nine titles in the order the set numbers its fields. Cells that the converter writes in
// quotes have quoted titles too. Tests append data lines to it, so a text of this plus one line
// has a lineCount() of 2.
const QByteArray kTitles = "Line|Volume|Issue|Page|\"Category\"|\"Title\"|Part|\"Author\"|\"Notes\"\r\n";

} // namespace

// Each test writes a small text file, points a set's FileName at it, opens the set and compares
// cells as text. The tests that call write() share one path in the temporary folder, so each such
// file replaces the one before and a set must be opened before the next write.
class TestSdfDataSet : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Truncate drops the text of the previous test, so a shorter file keeps no old tail. The QFile
    // is closed on return, which flushes the bytes before the set reads them.
    QString write(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("fromExcel_QM2CSV.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(text);
        return path;
    }
    // Turns a refusal into its message, with "" meaning that the set opened. Only qm::Error is
    // caught, so another exception still ends the test.
    QString openError(qm::SdfDataSet& set)
    {
        try {
            set.open();
        } catch (const qm::Error& e) {
            return e.message();
        }
        return {};
    }

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("as converted") << QByteArray("7|41|251|7|\"Tools\"|\"Cutting a quill\"|1|\"Tavin Orr\"|\"\"")
                                      << QStringList{"7", "41",        "251", "7", "Tools", "Cutting a quill",
                                                     "1", "Tavin Orr", ""};
        // Blanks go on both sides of the quotes: 41 loses those around the bare cell, and Tools
        // loses those inside its quotes as well.
        QTest::newRow("blanks around values dropped")
            << QByteArray("8| 41 |  251|7 | \"  Tools \" |\"Cutting\"|1|\"A\"|\"\"")
            << QStringList{"8", "41", "251", "7", "Tools", "Cutting", "1", "A", ""};
        // The empty cell between the two pipes after "x|y" still counts, so Part is "" and Author
        // is the lone pipe.
        QTest::newRow("pipe inside quotes kept")
            << QByteArray("9|1|2|3|\"Pipes | and more\"|\"x|y\"||\"|\"|\"a|b|c\"")
            << QStringList{"9", "1", "2", "3", "Pipes | and more", "x|y", "", "|", "a|b|c"};
        // A quote counts as a delimiter only where it opens and closes the cell: 4" and x"y keep
        // theirs, while "8" loses both although Page has a bare title.
        QTest::newRow("quotes inside bare values kept")
            << QByteArray("10|4\"|2|\"8\"|\"c\"|\"t\"|x\"y|\"a\"|\"n\"")
            << QStringList{"10", "4\"", "2", "8", "c", "t", "x\"y", "a", "n"};
        // The line has ten cells for nine fields. Volume takes a, Issue takes b, the others move
        // one field on and the tenth cell, "n", is dropped.
        QTest::newRow("a pipe in a bare cell shifts the rest")
            << QByteArray("11|a|b|254|3|\"c\"|\"t\"||\"a\"|\"n\"")
            << QStringList{"11", "a", "b", "254", "3", "c", "t", "", "a"};
        // Fields without a cell read as empty, so a line that ends early is still a record.
        QTest::newRow("short line") << QByteArray("12|1|2") << QStringList{"12", "1", "2", "", "", "", "", "", ""};
        // No closing quote follows, so the quote stays in the value and the cell ends at the next
        // pipe. Otherwise "1 would swallow the rest of the line.
        QTest::newRow("unclosed quote read bare")
            << QByteArray("13|\"1|2|3|c|t|4|a|n") << QStringList{"13", "\"1", "2", "3", "c", "t", "4", "a", "n"};
        const QByteArray long240 = QByteArray(240, 'a');
        // Widths are in UTF-8 bytes. Title keeps 241 of its 300 letters. In Category the two-byte
        // letter takes bytes 241 and 242, so a cut after 241 would halve it; the whole letter
        // goes, with the z behind it, and 240 letters remain.
        QTest::newRow("cut in bytes at a character boundary")
            << QByteArray("14|1|2|3|\"" + long240 + "\xC3\xA9z\"|\"" + QByteArray(300, 'b') + "\"|4|\"a\"|\"n\"")
            << QStringList{"14", "1", "2", "3", QString::fromLatin1(long240), QString(241, QLatin1Char('b')),
                           "4",  "a", "n"};
        // Line has its own width: 284 of the 300 digits stay, where Title stops at 241.
        QTest::newRow("Line wider than the others")
            << QByteArray(QByteArray(300, '1') + "|1|2|3|\"c\"|\"t\"|4|\"a\"|\"n\"")
            << QStringList{QString(284, QLatin1Char('1')), "1", "2", "3", "c", "t", "4", "a", "n"};
    }
    void values()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, expected);
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(kTitles + line + "\r\n");
        set.open();
        // The title line counts as a line but not as a row, hence one row and two lines.
        QCOMPARE(set.rowCount(), 1);
        QCOMPARE(set.lineCount(), 2);
        QStringList got;
        for (int c = 0; c < set.fieldCount(); ++c)
            got << set.value(0, c);
        QCOMPARE(got, expected);

        // Read apart (as the import window's worker reads it) and opened from what was
        // read: the same values, and the records give them as the set stores them.
        const auto records = std::make_shared<const qm::SdfRecords>(qm::SdfDataSet::readRecords(set.FileName));
        QCOMPARE(records->records(), 1);
        qm::SdfDataSet taken(QStringLiteral("SdfDS_import"));
        // Nothing was written at this path, so open() can succeed only by using the records handed
        // over and not by reading the file.
        taken.FileName = m_dir.filePath(QStringLiteral("not read.csv"));
        taken.takeRecords(records);
        taken.open();
        QCOMPARE(taken.lineCount(), 2);
        QStringList fromRecords, stored;
        for (int c = 0; c < taken.fieldCount(); ++c) {
            fromRecords << taken.value(0, c);
            stored << records->storedText(0, c);
        }
        QCOMPARE(fromRecords, expected);
        QCOMPARE(stored, expected);
    }

    // The file puts Issue before Volume and adds a tenth column. The set keeps its own order, so
    // field 2 is still Issue and finds 251 in the file's second cell; Extra gets no field.
    void fieldsBoundByName()
    {
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(
            "Line|Issue|Volume|Page|\"Category\"|\"Title\"|Part|\"Author\"|\"Notes\"|Extra\r\n"
            "1|251|41|7|\"c\"|\"t\"|1|\"a\"|\"n\"|x\r\n");
        set.open();
        QCOMPARE(set.fieldCount(), 9);
        QCOMPARE(set.field(2).name, QStringLiteral("Issue"));
        QCOMPARE(set.fieldText(QStringLiteral("Issue")), QStringLiteral("251"));
        QCOMPARE(set.fieldText(QStringLiteral("Volume")), QStringLiteral("41"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // Both missing names must appear in one message, in field order, and not just the first
        // one found.
        QTest::newRow("missing titles") << QByteArray("Line|Volume|Issue|Page|\"\"|\"Title\"|Part|\"Author\"|\"\"\r\n")
                                        << "lacks the field names Category, Notes";
        // This is the line the converter writes for an empty first sheet, so such a workbook is
        // converted and then refused here.
        QTest::newRow("empty sheet") << QByteArray("Line||||\"\"|\"\"||\"\"|\"\"\r\n")
                                     << "lacks the field names Volume";
        QTest::newRow("empty file") << QByteArray() << "empty";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(text);
        const QString error = openError(set);
        // The message must open with the file's path, and the reason may stand anywhere after it.
        QVERIFY2(error.startsWith(set.FileName + QStringLiteral(": ")) && error.contains(reason), qPrintable(error));
        QVERIFY(!set.active());
        // Read apart, the same refusal.
        QString apart;
        try {
            // Only the exception matters here. If none is thrown, apart stays empty and the
            // comparison with the first message fails.
            qm::SdfDataSet::readRecords(set.FileName);
        } catch (const qm::Error& e) {
            apart = e.message();
        }
        QCOMPARE(apart, error);
    }

    void missingFile()
    {
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = m_dir.filePath(QStringLiteral("nowhere.csv"));
        QCOMPARE(openError(set), set.FileName + QStringLiteral(": the file does not exist"));
    }

    // Titles without data make a valid file with no rows, unlike a file without any bytes, which
    // is refused.
    void titleLineOnly()
    {
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(kTitles);
        set.open();
        QCOMPARE(set.rowCount(), 0);
        QCOMPARE(set.lineCount(), 1);
    }

    void filter_data()
    {
        QTest::addColumn<qint64>("lastIssue");
        QTest::addColumn<QStringList>("visibleLines");
        QTest::newRow("after issue 4") << qint64(4) << QStringList{"2", "6", "8"};
        QTest::newRow("empty index") << qint64(0) << QStringList{"1", "2", "6", "8"};
        QTest::newRow("all registered") << qint64(12) << QStringList{};
    }
    void filter()
    {
        QFETCH(qint64, lastIssue);
        QFETCH(QStringList, visibleLines);
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(kTitles
                             + "1|1|4|1|\"c\"|\"at the last issue\"||\"a\"|\"\"\r\n"
                               "2|1|5|1|\"c\"|\"after it\"||\"a\"|\"\"\r\n"
                               "3|1||1|\"c\"|\"no issue\"||\"a\"|\"\"\r\n"
                               "4|1|five|1|\"c\"|\"issue in words\"||\"a\"|\"\"\r\n"
                               "5|1|5.5|1|\"c\"|\"not whole\"||\"a\"|\"\"\r\n"
                               "6|1| 6 |1|\"c\"|\"blanks\"||\"a\"|\"\"\r\n"
                               "7|1|-7|1|\"c\"|\"negative\"||\"a\"|\"\"\r\n"
                               "8|9|12|1|\"c\"|\"any volume\"||\"a\"|\"\"\r\n");
        // The filter is in place before open(), so the rows counted below are already the filtered
        // ones.
        set.setFilter(qm::issuesAfter(lastIssue));
        set.setFiltered(true);
        set.open();
        QStringList lines;
        for (int r = 0; r < set.rowCount(); ++r)
            lines << set.value(r, 0);
        QCOMPARE(lines, visibleLines);
        // lineCount() ignores the filter: one title line and eight data lines, whatever is
        // visible.
        QCOMPARE(set.lineCount(), 9);
    }

    // Edits live in memory: applying them keeps the file as it was.
    void editsNeverReachTheFile()
    {
        const QByteArray text = kTitles + "1|1|5|1|\"c\"|\"t\"||\"a\"|\"\"\r\n";
        qm::SdfDataSet set(QStringLiteral("SdfDS_import"));
        set.FileName = write(text);
        set.open();
        set.setFieldText(QStringLiteral("Title"), QStringLiteral("edited"));
        set.post();
        set.insert();
        set.setFieldText(QStringLiteral("Line"), QStringLiteral("9"));
        set.post();
        QCOMPARE(set.rowCount(), 2);
        QVERIFY(set.hasPendingChanges());
        // Applying reports success and clears the pending state, although the byte comparison
        // below shows that the file was not written.
        QVERIFY(set.ApplyUpdates());
        QVERIFY(!set.hasPendingChanges());
        set.close();
        QFile f(set.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), text);
    }
};

// The class with Q_OBJECT lives in this source file, so its generated code has to be included
// after it, in the line below.
QTEST_MAIN(TestSdfDataSet)
#include "tst_sdfdataset.moc"
