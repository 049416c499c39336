/*
 * Tests the in-memory behaviour of DataSet through a small subclass that feeds it rows from
 * vectors. Opening the set runs the subclass's load hook, which passes field definitions and then
 * cells to the loader; ApplyUpdates ends in a hook that only counts its calls. The tests then work
 * through the public interface: moving, editing, posting, filtering and reading back. Between them
 * they cover large and oversized cells, width limits, short rows, the end flags and calls made in
 * the wrong state. A set must be opened before its rows are read or edited.
 */
#include "core/errors.h"
#include "db/dataset.h"
#include <QSignalSpy>
#include <QtTest>

using qm::DataSet;
using qm::FieldDef;

namespace {

// A data set over rows given in memory, loaded cell by cell as a file reader would.
class MemorySet : public DataSet {
public:
    MemorySet(std::vector<FieldDef> fields, std::vector<std::vector<QByteArray>> rows,
              WidthUnit unit = WidthUnit::Characters)
        : DataSet(QStringLiteral("SdfDS_memory")), m_fields(std::move(fields)), m_rows(std::move(rows))
    {
        setWidthUnit(unit);
    }
    // Counts the calls of doApplyUpdates, so that a test can tell how often pending edits were
    // handed over.
    int applied = 0;

protected:
    void doOpen(Loader& loader) override
    {
        loader.setFields(m_fields);
        for (const auto& row : m_rows) {
            loader.beginRow();
            // A null QByteArray stands for a null cell and an empty one for empty text; the size
            // goes along explicitly, so the text need not end at a zero byte.
            for (const QByteArray& cell : row)
                loader.addCell(cell.constData(), int(cell.size()), cell.isNull());
            loader.endRow();
        }
    }
    bool doApplyUpdates() override
    {
        ++applied;
        return true;
    }

private:
    std::vector<FieldDef> m_fields;
    std::vector<std::vector<QByteArray>> m_rows;
};

// Builds text that can be computed again for the comparison: the row number, a colon, then letters
// that depend on row and position. filler(0, 5) gives "0:cde". When bytes is smaller than the
// prefix, the prefix comes back whole.
QByteArray filler(int row, int bytes)
{
    QByteArray b = QByteArray::number(row) + ':';
    while (b.size() < bytes)
        b += char('a' + (row + b.size()) % 26);
    return b;
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void manyRowsAndHugeCellsKeepTheirValues();
    void widthCut_data();
    void widthCut();
    void shortRowsAreCompleted();
    void eofLoopVisitsEveryRow();
    void editsOnHiddenRowsSurviveFilterChanges();
    void misuseIsReported();
};

void TestDataSet::manyRowsAndHugeCellsKeepTheirValues()
{
    // Enough text to fill the first small block and several large ones, with rows
    // that straddle block ends and cells larger than a block.
    const int rows = 9000;
    std::vector<std::vector<QByteArray>> data;
    for (int r = 0; r < rows; ++r) {
        // Rows 999, 1999 and so on up to 8999 get 3 MiB of text, the others 700 to 999 bytes.
        const int size = r % 1000 == 999 ? 3 * 1024 * 1024 : 700 + r % 300;
        // The tag is null in rows 0, 7, 14 and so on, which the isNull check below relies on.
        data.push_back({QByteArray::number(r), filler(r, size), r % 7 ? QByteArray("x") : QByteArray()});
    }
    MemorySet set({{QStringLiteral("id"), FieldDef::Type::Integer},
                   {QStringLiteral("text"), FieldDef::Type::Text, 4 * 1024 * 1024},
                   {QStringLiteral("tag"), FieldDef::Type::Text, 1}},
                  data);
    set.open();
    QCOMPARE(set.rowCount(), rows);
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(set.value(r, 0), QString::number(r));
        if (set.value(r, 1) != QString::fromLatin1(data[r][1]))
            QFAIL(qPrintable(QStringLiteral("row %1 reads back wrong").arg(r)));
        QCOMPARE(set.isNull(r, 2), r % 7 == 0);
    }
    // A lower bound only: the shortest text has 700 bytes, so 9000 rows need at least 6.3 million.
    QVERIFY(set.memoryBytes() >= std::size_t(rows) * 700);

    // Edited rows are written anew at the end; their neighbours stay as they were.
    for (int r : {0, 4500, rows - 1}) {
        set.moveTo(r);
        // Text made for r + 1 starts with another number than the loaded text, so a lost edit
        // can't pass. In the last row it also replaces 3 MiB by 5000 bytes.
        set.setFieldText(1, QString::fromLatin1(filler(r + 1, 5000)));
        set.post();
    }
    // The loop leaves the set on its last row, 8999. The insert goes in front of it, so the new
    // row takes index 8999 and the edited one moves to 9000.
    set.insert();
    set.setFieldText(1, QStringLiteral("inserted"));
    set.post();
    QCOMPARE(set.rowCount(), rows + 1);
    QCOMPARE(set.value(rows - 1, 1), QStringLiteral("inserted"));
    QCOMPARE(set.value(rows, 1), QString::fromLatin1(filler(rows, 5000)));
    QCOMPARE(set.value(4500, 1), QString::fromLatin1(filler(4501, 5000)));
    QCOMPARE(set.value(4501, 1), QString::fromLatin1(data[4501][1]));
}

void TestDataSet::widthCut_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The unit travels through the table as an int, and widthCut() casts it back.
    const int chars = int(DataSet::WidthUnit::Characters);
    const int bytes = int(DataSet::WidthUnit::Bytes);
    const QString e = QString::fromUtf8("é");
    const QString clef = QString::fromUtf8("𝄞"); // outside the basic plane: two UTF-16 units
    QTest::newRow("characters") << chars << 3 << e + e + e + e << e + e + e;
    QTest::newRow("fits") << chars << 4 << QStringLiteral("abcd") << QStringLiteral("abcd");
    QTest::newRow("pair counts once") << chars << 2 << clef + clef + clef << clef + clef;
    // An é takes two bytes in UTF-8, so a width of 5 holds two of them; the fifth byte would be
    // half a character and is left out.
    QTest::newRow("bytes, whole characters") << bytes << 5 << e + e + e << e + e;
    QTest::newRow("bytes, ASCII") << bytes << 2 << QStringLiteral("abc") << QStringLiteral("ab");
}

void TestDataSet::widthCut()
{
    QFETCH(int, unit);
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MemorySet set({{QStringLiteral("t"), FieldDef::Type::Text, width}}, {{text.toUtf8()}}, DataSet::WidthUnit(unit));
    set.open();
    QCOMPARE(set.fieldText(0), shown); // cut on reading
    // Without this step in between, the last check could pass on the loaded value even if the
    // second edit did nothing.
    set.setFieldText(0, QStringLiteral("x"));
    set.setFieldText(0, text);
    QCOMPARE(set.fieldText(0), shown); // and on editing
}

void TestDataSet::shortRowsAreCompleted()
{
    MemorySet set({{QStringLiteral("a"), FieldDef::Type::Text}, {QStringLiteral("b"), FieldDef::Type::Text}},
                  {{QByteArray("1")}, {QByteArray("2"), QByteArray("two")}});
    set.open();
    // The first row was given one cell for two fields: the missing one reads as null, and the next
    // row still starts at its first field.
    QVERIFY(set.isNull(0, 1));
    QCOMPARE(set.value(1, 1), QStringLiteral("two"));
}

void TestDataSet::eofLoopVisitsEveryRow()
{
    MemorySet set({{QStringLiteral("a"), FieldDef::Type::Integer}}, {{"1"}, {"2"}, {"3"}});
    set.open();
    QStringList seen;
    for (set.first(); !set.eof(); set.next())
        seen << set.fieldText(0);
    QCOMPARE(seen, QStringList({"1", "2", "3"}));
    // last() alone already sets eof, and a step back clears it. The three prior() calls are more
    // than the rows above, so the last of them must set bof and leave the position at 0.
    set.last();
    QVERIFY(set.eof());
    set.prior();
    QVERIFY(!set.eof());
    set.prior();
    set.prior();
    QVERIFY(set.bof());
    QCOMPARE(set.recNo(), 0);
}

void TestDataSet::editsOnHiddenRowsSurviveFilterChanges()
{
    MemorySet set({{QStringLiteral("issue"), FieldDef::Type::Integer}, {QStringLiteral("t"), FieldDef::Type::Text}},
                  {{"1", "a"}, {"5", "b"}, {"2", "c"}, {"7", "d"}});
    set.open();
    set.moveTo(2);
    set.setFieldText(1, QStringLiteral("changed"));
    set.post();
    // The filter is given the index of the stored row, not of the shown one, hence storedValue().
    // It keeps the issues 5 and 7.
    set.setFilter([](const DataSet& s, int stored) { return s.storedValue(stored, 0).toInt() > 4; });
    QSignalSpy reset(&set, &DataSet::rowsReset);
    set.setFiltered(true);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(set.rowCount(), 2);
    // The current row, issue 2, is now hidden, so the set must stand on a shown row instead: issue
    // 5.
    QCOMPARE(set.fieldText(1), QStringLiteral("b"));
    // A row inserted while filtering shows where it was inserted.
    set.last();
    // Issue 3 doesn't pass the filter, yet the row stays visible between 5 and 7 until the filter
    // changes.
    set.insert();
    set.setFieldText(0, QStringLiteral("3"));
    set.post();
    QCOMPARE(set.rowCount(), 3);
    QCOMPARE(set.value(1, 0), QStringLiteral("3"));
    QCOMPARE(set.value(2, 0), QStringLiteral("7"));
    set.setFiltered(false);
    QCOMPARE(set.rowCount(), 5);
    QCOMPARE(set.value(2, 1), QStringLiteral("changed"));
    QCOMPARE(set.value(3, 0), QStringLiteral("3"));
    QVERIFY(set.hasPendingChanges());
    // The edit of a row hidden at the time and the insert go out in one call, after which nothing
    // is pending.
    QVERIFY(set.ApplyUpdates());
    QCOMPARE(set.applied, 1);
    QVERIFY(!set.hasPendingChanges());
}

void TestDataSet::misuseIsReported()
{
    MemorySet set({{QStringLiteral("a"), FieldDef::Type::Text}}, {});
    QVERIFY_THROWS_EXCEPTION(qm::Error, set.edit());
    QVERIFY_THROWS_EXCEPTION(qm::Error, set.setFieldText(0, QStringLiteral("x")));
    set.open();
    QVERIFY(set.isEmpty());
    // On an open but empty set, moving and deleting do nothing and don't throw, unlike the calls
    // before open().
    set.first();
    set.next();
    set.deleteRecord();
    QVERIFY_THROWS_EXCEPTION(qm::Error, set.fieldText(QStringLiteral("nope")));
    QVERIFY_THROWS_EXCEPTION(qm::Error, set.value(0, 0));
    // Typing into an empty set starts a new row.
    set.setFieldText(0, QStringLiteral("first"));
    QCOMPARE(set.state(), DataSet::State::Insert);
    set.post();
    QCOMPARE(set.rowCount(), 1);
    QCOMPARE(set.recNo(), 0);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
