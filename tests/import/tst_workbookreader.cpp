// The workbook conversion through the reader helper: the text file's lines for the
// edge cases of a real workbook, and the files that must be refused.
#include "core/errors.h"
#include "import/workbookreader.h"
#include "sharedstrings.h"
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QM_TEST_FIXTURES must be defined by the build as a string literal, because the compiler joins it
// to "/xls/".
QString fixture(const QString& name)
{
    return QStringLiteral(QM_TEST_FIXTURES "/xls/") + name;
}

// Returns a marker and not an empty array on failure, so that a file that cannot be read is not
// mistaken for the emptied one that the refusal tests expect.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The lines of a converted file, each checked to end in CR LF.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // split() leaves an empty piece after the final line feed: "a\r\n" gives "a\r" and "". Only
    // that piece is dropped, so an empty line further up still shows.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines) {
        // The marker replaces the whole list, so the caller's comparison fails and prints the
        // faulty line. A bare line feed inside a cell is caught here too, as is a last line that
        // lacks its ending.
        if (!l.endsWith('\r'))
            return {"<line without CR LF: " + l + ">"};
        l.chop(1);
    }
    return lines;
}

} // namespace

// The tests convert a workbook fixture, or a file made on the spot, into m_out and read that text
// back. A success is compared byte for byte or line by line. A refusal must carry a message that
// names the file and must leave m_out empty, which is why init() fills it with old text first.
class TestWorkbookReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the text file. init() sets it again before each test, so a test may point it
    // elsewhere, as textFileNotWritable() does.
    QString m_out;

    QString convert(const QString& workbook)
    {
        qm::convertWorkbook(workbook, m_out);
        return QString();
    }
    // Runs the conversion and returns the error's text ("" when it succeeded).
    QString conversionError(const QString& workbook)
    {
        try {
            qm::convertWorkbook(workbook, m_out);
        } catch (const qm::Error& e) {
            return e.message();
        }
        return {};
    }

private slots:
    // The old text makes the later checks mean something: a refused conversion passes only if it
    // emptied the file, and a good one only if it replaced this line.
    void init()
    {
        m_out = m_dir.filePath(QStringLiteral("fromExcel_QM2CSV.csv"));
        QFile f(m_out);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("left over from an earlier conversion\r\n");
    }
    // Runs after a failed test as well, so the German locale of decimalSeparatorFollowsLocale()
    // cannot put decimal commas into the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The number is the index into the converted lines. The converter supplies the first cell
    // itself, Line for the first row and then the row's number; the other eight cells come from
    // columns A to H.
    void lines_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("titles") << 0
                                << QByteArray(
                                       "Line|Volume|Issue|Page|\"Category\"|\"Title\"|Part|\"Author\"|\"Notes\"");
        QTest::newRow("ordinary") << 1
                                  << QByteArray(
                                         "1|41|251|7|\"Tools\"|\"Cutting a quill\"|1|\"Tavin Orr\"|\"First part\"");
        // The bare columns keep their double quotes, as in 4" and x"y. The quoted columns hold
        // only single ones, because a double quote there would look like the end of the cell.
        QTest::newRow("double quotes bare and quoted")
            << 2 << QByteArray("2|4\"|252|\"8\"|\"The 'best' nibs\"|\"'Quoted'\"|x\"y|\"Ann 'Nib' Lee\"|\"'\"");
        // Cleaning stops after the first hit in a cell, so Author still has the backtick before
        // Sons behind the quote before Smith.
        QTest::newRow("first occurrences cleaned only")
            << 3
            << QByteArray(
                   "3|41|253|1|\"Pen`s corner\xC2\xBB\"|\"Old \xC2\xABgold\xC2\xBB nibs\"|2|"
                   "\"Mark 'Smith `Sons\"|\"one \xC2\xACtwo\"");
        // A whole number is written without a decimal part, so a numeric 12 and a typed 12 cannot
        // be told apart in the text.
        QTest::newRow("number and text 12 alike") << 4 << QByteArray("4|12|12|12|\"12\"|\"12\"|2.5|\"\"|\"\"");
        // The row still gets its line and its number. Leaving it out would shift the numbers of
        // the rows after it.
        QTest::newRow("row without cells") << 5 << QByteArray("5||||\"\"|\"\"||\"\"|\"\"");
        QTest::newRow("columns past H ignored") << 6 << QByteArray("6|1|2|3|\"c\"|\"t\"|4|\"a\"|\"n\"");
        // A pipe in a bare column is not escaped, so Volume a|b turns nine cells into ten. The
        // data set's test of a shifted line shows how such a line is read back.
        QTest::newRow("pipes written as they are")
            << 7 << QByteArray("7|a|b|254|3|\"Pipes | and more\"|\"x|y\"||\"\"|\"|\"");
        // The text file holds one record per line, so a break inside a cell would split the record
        // in two.
        QTest::newRow("line breaks become blanks")
            << 8 << QByteArray("8|41|255|9|\"Cat\"|\"line one line two\"||\"A B\"|\"x y\"");
        // Numbers keep at most 15 significant digits: a third becomes 0. and fifteen threes, and
        // large or tiny values switch to an exponent.
        QTest::newRow("general number format")
            << 9
            << QByteArray("9|0.3|1.23456789012346e+17|-3|\"1e+20\"|\"1.5e-05\"|1|\"0.333333333333333\"|\"100.25\"");
        // An error value comes out as its text, such as #DIV/0!, and does not stop the conversion.
        QTest::newRow("formula results and error values")
            << 10 << QByteArray("10|3|2.5||\"Pens 'new'\"|\"formulas\"|1|\"#DIV/0!\"|\"#N/A\"");
        // A date is written as its day count, with the time of day as the fraction: .6041666667 of
        // a day is 14:30, and 0.5 alone is noon.
        QTest::newRow("dates as serial numbers")
            << 11 << QByteArray("11|19795|19795.6041666667|0.5|\"73110\"|\"60\"|1|\"2958465\"|\"\"");
        // The converter trims nothing, so the blanks around 5 and Spaced stay. They are dropped
        // later, when the data set reads the file. Letters outside ASCII are written as UTF-8.
        QTest::newRow("text as given")
            << 12
            << QByteArray(
                   "12| 5 |256|1|\"  Spaced  \"|\"\xC3\x91"
                   "and\xC3\xBA \xE2\x80\x9Csmart\xE2\x80\x9D "
                   "\xE2\x80\x98quotes\xE2\x80\x99\"||\"Zo\xC3\xAB \xC3\x86gir\"|\"\xC3\x9Cn\xC3\xAF"
                   "c\xC3\xB6"
                   "d\xC3\xA9 \xE2\x9C\x93\"");
        // The 10000 letters between the words must arrive uncut; field widths apply only when the
        // data set reads the text.
        QTest::newRow("huge text") << 13
                                   << "13|42|257|1|\"Long\"|\"Long title " + QByteArray("ab").repeated(5000)
                                          + " end\"||\"Tavin Orr\"|\"\"";
        // Row 14 is the last of the sheet, so a loop that stops one row early loses exactly this
        // line.
        QTest::newRow("last row kept") << 14
                                       << QByteArray("14|42|258|1|\"Last\"|\"The last article\"||\"Tavin Orr\"|\"\"");
    }
    void lines()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, expected);
        qm::convertWorkbook(fixture(QStringLiteral("conversion.xls")), m_out);
        const QByteArray text = readAll(m_out);
        // A byte order mark would come before the first title and become part of it.
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> all = linesOf(text);
        // The title line and 14 rows. The count is checked before at(), which must not be given an
        // index past the end.
        QCOMPARE(all.size(), 15);
        QCOMPARE(all.at(line), expected);
    }

    // The shared-string table read over its continuation records: the characters
    // of a string go on after a flags byte that may switch between 8 and 16 bits,
    // while headers and formatting runs go on without one.
    void sharedStringsOverContinuations_data()
    {
        QTest::addColumn<QList<QByteArray>>("records"); // SST body, then CONTINUE bodies
        QTest::addColumn<QStringList>("strings");
        // Two little-endian 32-bit counts, the references in the workbook and the distinct
        // strings, both 2 here. fromHex() skips blanks, so the spaces in the hex texts below have
        // no effect.
        const QByteArray head2 = QByteArray::fromHex("0200000002000000"); // 2 strings
        const QByteArray head1 = QByteArray::fromHex("0100000001000000");
        // 050000 is a length of 5 and a flags byte of 0 for 8-bit text. Three letters fit; the
        // next record repeats a flags byte, then gives "lo" and the header of the second string.
        QTest::newRow("8-bit text split")
            << QList<QByteArray>{head2 + QByteArray::fromHex("050000") + "Hel",
                                 QByteArray::fromHex("00") + "lo" + QByteArray::fromHex("010000") + "z"}
            << QStringList{"Hello", "z"};
        // The flags byte 01 at the start of the second record switches to 16 bits, so 1604 is read
        // as U+0416, twice. With the two 8-bit letters that makes the 4 characters announced.
        QTest::newRow("8-bit then 16-bit")
            << QList<QByteArray>{head1 + QByteArray::fromHex("040000") + "ab", QByteArray::fromHex("01160416 04")}
            << QStringList{QString::fromUtf8("ab\xD0\x96\xD0\x96")};
        // One 16-bit character, then two and two 8-bit ones, make 5. The byte e9 stands for
        // U+00E9, so 8-bit text is Latin-1 and becomes two bytes in UTF-8.
        QTest::newRow("16-bit then 8-bit over two continuations")
            << QList<QByteArray>{head1 + QByteArray::fromHex("05000116 04"), QByteArray::fromHex("00") + "cd",
                                 QByteArray::fromHex("00e9") + "f"}
            << QStringList{QString::fromUtf8("\xD0\x96"
                                             "cd\xC3\xA9"
                                             "f")};
        // The length 0200 is split after its first byte. Flags 08 announce formatting runs, and
        // 0100 says there is one, of 4 bytes, which is split as well. Neither split is followed by
        // a new flags byte; reading one there would shift all that comes after.
        QTest::newRow("header and formatting runs split")
            << QList<QByteArray>{head2 + QByteArray::fromHex("02"),
                                 QByteArray::fromHex("0008 0100") + "xy" + QByteArray::fromHex("0000"),
                                 QByteArray::fromHex("0000") + QByteArray::fromHex("010000") + "z"}
            << QStringList{"xy", "z"};
        // The first record ends right behind the string's header. The next one still begins with a
        // flags byte, which must not be taken for the first letter.
        QTest::newRow("characters start in the next record")
            << QList<QByteArray>{head1 + QByteArray::fromHex("030000"), QByteArray::fromHex("00") + "abc"}
            << QStringList{"abc"};
        // The second string announces 9 characters and has 2. It is dropped, so the table ends
        // with one string although its header promises two.
        QTest::newRow("cut short: whole strings kept")
            << QList<QByteArray>{head2 + QByteArray::fromHex("010000") + "a" + QByteArray::fromHex("090000") + "bc"}
            << QStringList{"a"};
    }
    void sharedStringsOverContinuations()
    {
        QFETCH(QList<QByteArray>, records);
        QFETCH(QStringList, strings);
        xlsreader::ContinuedText table;
        // The order of the calls is the order of the records, with the table's first record at the
        // front.
        for (const QByteArray& r : records)
            table.add(reinterpret_cast<const unsigned char*>(r.constData()), std::size_t(r.size()));
        xlsreader::TextArena arena;
        xlsreader::SharedStrings sst;
        sst.read(table, arena);
        QStringList got;
        // A table entry is only a reference into the arena, which holds the text as UTF-8, so the
        // arena has to live as long as the table is used.
        for (std::size_t i = 0; i < sst.size(); ++i)
            got << QString::fromUtf8(arena.at(sst.at(i)));
        QCOMPARE(got, strings);
    }

    void decimalSeparatorFollowsLocale()
    {
        // The conversion takes its decimal sign from the default locale: 2.5 becomes 2,5. Whole
        // numbers get no grouping, so 19795 is unchanged.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        qm::convertWorkbook(fixture(QStringLiteral("conversion.xls")), m_out);
        const QList<QByteArray> all = linesOf(readAll(m_out));
        QCOMPARE(all.size(), 15);
        QCOMPARE(all.at(4), QByteArray("4|12|12|12|\"12\"|\"12\"|2,5|\"\"|\"\""));
        QCOMPARE(all.at(11), QByteArray("11|19795|19795,6041666667|0,5|\"73110\"|\"60\"|1|\"2958465\"|\"\""));
    }

    void wholeFiles_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray titles =
            "Line|Volume|Issue|Page|\"Category\"|\"Title\"|Part|\"Author\"|\"Notes\""
            "\r\n";
        QTest::newRow("title row only") << "titles-only.xls" << titles;
        // An empty sheet is not an error here. It yields one title line with eight empty cells,
        // which the data set refuses on opening.
        QTest::newRow("empty first sheet") << "empty-first-sheet.xls" << QByteArray("Line||||\"\"|\"\"||\"\"|\"\"\r\n");
        QTest::newRow("first sheet only") << "two-sheets.xls" << titles + "1|1|300|3|\"c\"|\"first sheet\"||\"a\"|\"\"" "\r\n";
        // Missing titles are passed on as empty cells, because checking the names is left to the
        // data set.
        QTest::newRow("missing titles") << "missing-titles.xls"
                                        << QByteArray(
                                               "Line|Volume|Issue|Page|\"\"|\"Title\"|Part|\"Author\"|\"\""
                                               "\r\n"
                                               "1|1|300|3|\"c\"|\"t\"||\"a\"|\"n\""
                                               "\r\n");
        QTest::newRow("1904 date system") << "dates-1904.xls" << titles + "1|366|1462.5||\"\"|\"\"||\"\"|\"\"" "\r\n";
        // A Latin-1 text continued over two records of the shared-string table.
        const QByteArray latin1 = QString::fromUtf8(
                                      "Plume d'oie, encre \xC3\xA0 l'\xC3\xA9"
                                      "corce: \xC3\xBC"
                                      "ber \xC3\xB1"
                                      "and\xC3\xBA \xC3\x86"
                                      "gir \xC3\x98"
                                      "re. ")
                                      .repeated(400)
                                      .left(20000)
                                      .toUtf8();
        // The text is cut to 20000 characters before it is turned into UTF-8, so no two-byte
        // letter is halved. The phrase has 52 characters, and 400 copies give 20800, enough to cut
        // from.
        QTest::newRow("long Latin-1 text") << "long-latin1.xls"
                                           << titles + "1|43|259|1|\"Long\"|\"" + latin1 + "\"||\"Tavin Orr\"|\"\"" "\r\n";
        // The values lie at or past the limits of 32-bit integers, 2147483647 being the largest
        // signed one, so a number forced through such a type would come out changed.
        QTest::newRow("dates near the largest serial numbers")
            << "dates-extreme.xls" << titles + "1|2147483647|2147483646.75|2958465|\"4294967296.5\"|\"\"||\"\"|\"\"" "\r\n";
    }
    void wholeFiles()
    {
        QFETCH(QString, workbook);
        QFETCH(QByteArray, expected);
        qm::convertWorkbook(fixture(workbook), m_out);
        QCOMPARE(readAll(m_out), expected);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("reason");
        // The contents decide and not the name: the file ends in .xls and is still recognised as
        // zipped.
        QTest::newRow("zipped workbook named .xls") << fixture("zipped.xls") << "newer zipped workbook";
        QTest::newRow("text file") << fixture("text.xls") << "not an Excel 97-2003 workbook";
        QTest::newRow("Excel 5.0/95, no handle") << fixture("biff5.xls") << "not an Excel 97-2003 workbook";
        QTest::newRow("Excel 5.0/95") << fixture("biff5-titles.xls") << "older Excel format (BIFF5)";
        QTest::newRow("encrypted") << fixture("encrypted.xls") << "the workbook is encrypted";
        // The cell asks for string 4660 while the table's 8 strings have the indexes 0 to 7. The
        // message must give the record, its position and both numbers.
        QTest::newRow("shared string missing")
            << fixture("bad-string-index.xls")
            << "damaged at record LABELSST (0x00FD) at byte 1312 of the workbook stream: it refers to shared string "
               "4660, but the shared-string table holds 8";
        QTest::newRow("missing file") << fixture("no-such-book.xls") << "does not exist";
        // The path exists, so a mere check for existence would let it through.
        QTest::newRow("a folder") << QStringLiteral(QM_TEST_FIXTURES "/xls") << "not a file";
    }
    void refused()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, reason);
        const QString error = conversionError(workbook);
        QVERIFY2(error.startsWith(workbook + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // init() put text into this file, so an empty result shows that a refusal clears it and
        // leaves no old conversion to be imported.
        QCOMPARE(readAll(m_out), QByteArray());
    }

    void tooLarge()
    {
        const QString book = m_dir.filePath(QStringLiteral("huge.xls"));
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The signature that begins an OLE compound file, as .xls workbooks are, so that the
        // contents give no earlier ground for a refusal than the size.
        f.write(QByteArray::fromHex("D0CF11E0A1B11AE1"));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(f.resize(qm::kMaxWorkbookBytes + 1)); // sparse: no disk space taken
        f.close();
        const QString error = conversionError(book);
        QVERIFY2(error.startsWith(book + QStringLiteral(": ")) && error.contains(QStringLiteral("too large")),
                 qPrintable(error));
        QCOMPARE(readAll(m_out), QByteArray());
    }

    void noFileChosen()
    {
        // Without a path there is no name to begin the message with, so only the wording is
        // checked. The old text must still be cleared.
        const QString error = conversionError(QString());
        QVERIFY2(error.contains(QStringLiteral("No workbook was chosen")), qPrintable(error));
        QCOMPARE(readAll(m_out), QByteArray());
    }

    void textFileNotWritable()
    {
        m_out = m_dir.path(); // a folder cannot be opened as the text file
        // The workbook is a good one, so the error can come only from the output, and it names the
        // output path and not the workbook.
        const QString error = conversionError(fixture(QStringLiteral("conversion.xls")));
        QVERIFY2(error.startsWith(m_dir.path() + QStringLiteral(": cannot be written")), qPrintable(error));
    }

    // Damaged workbooks that upset a spreadsheet library: each is refused with an
    // error naming the file and its real cause.
    void hostile_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("reason");
        QTest::newRow("over-read") << "over-read.xls"
                                   << "damaged: its directory's sector chain leaves the file";
        QTest::newRow("endless loop") << "endless-loop.xls"
                                      << "damaged: its directory's sector chain leaves the file";
        QTest::newRow("huge peak") << "huge-peak.xls"
                                   << "not an Excel 97-2003 workbook";
        QTest::newRow("big leak") << "big-leak.xls"
                                  << "not an Excel 97-2003 workbook";
    }
    void hostile()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, reason);
        // The rows hold bare file names. The full path is built here because the message must
        // begin with it.
        workbook = fixture(QStringLiteral("hostile/") + workbook);
        const QString error = conversionError(workbook);
        QVERIFY2(error.startsWith(workbook + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(readAll(m_out), QByteArray());
    }

    // A sound workbook whose two date cells took the spreadsheet library seconds of
    // processor time each.
    void extremeDates()
    {
        qm::convertWorkbook(fixture(QStringLiteral("hostile/extreme-dates.xls")), m_out);
        const QList<QByteArray> lines = linesOf(readAll(m_out));
        // The first row gets Line as its first cell even when it holds numbers, as the converter
        // does not test whether it is a title row. The values come through in full, the half day
        // included.
        QCOMPARE(lines, QList<QByteArray>(
                            {"Line|2147483647|||\"\"|\"\"||\"\"|\"\"", "1|2000000000.5|||\"\"|\"\"||\"\"|\"\""}));
    }

    // Truncated copies and copies with flipped bytes: each converts or is refused
    // with an error naming it, and a refused one leaves the text file empty.
    void damaged()
    {
        const QByteArray good = readAll(fixture(QStringLiteral("conversion.xls")));
        // The longest fixed cut is 4000 bytes, so a fixture no larger than that would turn some
        // cuts into complete copies.
        QVERIFY(good.size() > 4096);
        QList<QByteArray> variants;
        // Nine cuts, from an empty file to one that lacks just its last byte, with 511 and 512 on
        // either side of a sector's end.
        for (int cut : {0, 7, 100, 511, 512, 1000, 2048, 4000, int(good.size()) - 1})
            variants << good.left(cut);
        // The fixed seed gives the same damaged copies on each run, so a failure can be repeated
        // from the number in the file's name.
        QRandomGenerator rng(20260316);
        for (int i = 0; i < 40; ++i) {
            QByteArray b = good;
            // Between 1 and 4 bytes are overwritten, as i % 4 runs from 0 to 3. A new byte may
            // equal the old one, so a copy can still be whole, and converting is a valid outcome.
            for (int k = 0; k < 1 + i % 4; ++k)
                b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
            variants << b;
        }
        int refused = 0;
        // init() does not run between the variants. A refused copy after a converted one must
        // therefore clear the text that the earlier copy left.
        for (int i = 0; i < variants.size(); ++i) {
            const QString book = m_dir.filePath(QStringLiteral("damaged-%1.xls").arg(i));
            QFile f(book);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(variants.at(i));
            f.close();
            const QString error = conversionError(book);
            if (error.isEmpty()) {
                // Flipped bytes may change cell contents, so only the start of the title line is
                // certain.
                QVERIFY2(readAll(m_out).startsWith("Line|"), qPrintable(book));
            } else {
                ++refused;
                QVERIFY2(error.startsWith(book + QStringLiteral(": ")), qPrintable(error));
                QCOMPARE(readAll(m_out), QByteArray());
            }
        }
        // The nine cuts must fail in any case; how many of the 40 altered copies fail is left
        // open.
        QVERIFY(refused >= 9); // at least the truncated copies
    }
};

QTEST_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
