// Citations of the matches read back by readers written here, not by the writer's
// own code: RIS by its tags, BibTeX by a small entry reader, CSL-JSON by Qt's JSON
// parser and a check against the CSL data schema (csl-data.json beside this file).
#include "core/errors.h"
#include "matchesfixture.h"
#include "results/citations.h"
#include "results/exportmatches.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using qm::ExportFormat;
using qm::PersonName;

// Qt Test stores data columns as QVariant, so the vector of names has to be known to the meta-type
// system before addColumn and QFETCH can carry it. The macro has to stand at global scope, ahead
// of that use.
Q_DECLARE_METATYPE(std::vector<PersonName>)

namespace {

// The matches fixture and articles whose authors, titles and categories are
// awkward to cite: several people, "Last, First", an unsure list, BibTeX's
// special characters and a line break.
QStringList citationRows()
{
    QStringList rows = matches::rows();
    // Authors 5 to 8 and category 3 come before the articles that refer to them. Articles 11 to 14
    // continue the ten of the fixture without a gap, and the set is ordered by pk_qm_idx, so the
    // tests find article n at index n - 1: records[10] is article 11. A new row in either list
    // shifts the counts of 14 checked below.
    rows << "insert into authors values (5, 'Agnes Inchbald and Kestrel Wickersham', NULL)"
         << "insert into authors values (6, 'Dunmore, Elspeth J.', NULL)"
         << "insert into authors values (7, 'A. B. Smith, Carl Jones & Dora Brown', NULL)"
         << "insert into authors values (8, 'Dunmore, Elspeth and Kestrel Wickersham', NULL)"
         << "insert into categories values (3, 'Tips & {tricks}', NULL)"
         << "insert into qm_idx values (11, 2, 3, 5, 3, 'Ink at 50% & $5_#1 {draft} ~ ^ \\ back', 2, 5, "
            "'line one\nline two')"
         << "insert into qm_idx values (12, 1, 1, 11, 1, 'Letters', NULL, 6, NULL)"
         << "insert into qm_idx values (13, 1, 2, 12, 2, 'Three hands', NULL, 7, NULL)"
         << "insert into qm_idx values (14, 1, 2, 13, 2, 'Who \"wrote\" it', NULL, 8, NULL)";
    return rows;
}

QString readText(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that was never written apart from an empty one. readRis reports it
    // as a line without a tag, while readBibtex finds no @ in it and returns no entries, so there
    // the count of entries has to catch it.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// RIS: records of "XX  - value" lines from TY to ER.
using RisRecord = QList<QPair<QString, QString>>;
// Checks the layout while it collects. A broken line or a record that does not start with TY ends
// the reading with an empty list and a reason in fault. The caller passes an empty fault and tests
// it before using the records.
QList<RisRecord> readRis(const QString& text, QString* fault)
{
    static const QRegularExpression line(QStringLiteral("^([A-Z][A-Z0-9])  - (.*)$"));
    QList<RisRecord> records;
    bool open = false;
    // Splitting at CR LF alone makes the line ending part of the check: a file of several lines
    // with bare line feeds stays one piece, which the pattern refuses because its dot does not
    // match a line feed.
    for (const QString& l : text.split(QStringLiteral("\r\n"))) {
        // Blank lines are accepted between records and after the last CR LF, where split leaves an
        // empty piece. Inside a record an empty line goes on to the pattern and is reported.
        if (l.isEmpty() && !open)
            continue;
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch()) {
            *fault = QStringLiteral("not a tag line: ") + l;
            return {};
        }
        const QString tag = m.captured(1);
        // This also guarantees that a record exists when records.last() is used below, even for
        // the very first line.
        if (!open && tag != u"TY") {
            *fault = QStringLiteral("a record starts with ") + tag;
            return {};
        }
        if (tag == u"TY") {
            records.append(RisRecord());
            open = true;
        }
        records.last().append({tag, m.captured(2)});
        if (tag == u"ER")
            open = false;
    }
    if (open)
        *fault = QStringLiteral("the last record has no ER");
    return records;
}

QString risValue(const RisRecord& r, const QString& tag)
{
    QStringList values;
    for (const auto& [t, v] : r)
        if (t == tag)
            values << v;
    // A repeated tag gives its values in file order, so two AU lines become "Inchbald,
    // Agnes|Wickersham, Kestrel". A tag that is absent and one with an empty value both give an
    // empty string; a test that must tell them apart has to count the lines.
    return values.join(u'|');
}

// BibTeX: @type{key, name = {value} | "value" | bare, ...}.
struct BibEntry {
    QString type;
    QString key;
    QMap<QString, QString> fields; // raw field text, braces of the value removed
};

// One index, i, moves through the whole text and is shared by the two lambdas, so each step has to
// leave it just behind what it has read. Text before an @ is skipped. Any fault drops the entries
// read so far and returns an empty list with the reason and position.
QList<BibEntry> readBibtex(const QString& text, QString* fault)
{
    QList<BibEntry> entries;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i].isSpace())
            ++i;
    };
    const auto fail = [&](const QString& why) {
        *fault = why + QStringLiteral(" at ") + QString::number(i);
        return QList<BibEntry>();
    };
    while ((i = text.indexOf(u'@', i)) >= 0) {
        BibEntry e;
        const qsizetype brace = text.indexOf(u'{', i);
        const qsizetype comma = text.indexOf(u',', brace);
        if (brace < 0 || comma < 0)
            return fail(QStringLiteral("no key"));
        // For "@article{inchbald1949-11," the type is what stands between @ and the brace, the key
        // what stands between the brace and the first comma. Types and field names are lowered so
        // that the tests can look them up in one spelling.
        e.type = text.mid(i + 1, brace - i - 1).toLower();
        e.key = text.mid(brace + 1, comma - brace - 1);
        i = comma + 1;
        // Each round reads one field and its optional comma, so a comma after the last field is
        // accepted: the next round then meets the closing brace and leaves the loop.
        for (;;) {
            skipBlanks();
            if (i >= text.size())
                return fail(QStringLiteral("unclosed entry"));
            if (text[i] == u'}') {
                ++i;
                break;
            }
            const qsizetype eq = text.indexOf(u'=', i);
            if (eq < 0)
                return fail(QStringLiteral("no ="));
            const QString name = text.mid(i, eq - i).trimmed().toLower();
            i = eq + 1;
            skipBlanks();
            QString value;
            // Only the outermost pair of braces is dropped, inner ones stay in the value. In
            // {a{b}c} the first brace finds depth 0 and is skipped, the second raises depth to 2
            // and is kept, its partner lowers it to 1 and is kept, and the last reaches 0 and ends
            // the value as a{b}c. A name in double braces thus keeps one pair, which bibtexNames
            // relies on.
            if (text[i] == u'{') {
                int depth = 0;
                for (;; ++i) {
                    if (i >= text.size())
                        return fail(QStringLiteral("unbalanced braces"));
                    const QChar c = text[i];
                    // Both characters are copied as they stand, so the value stays raw and a test
                    // can still see whether something was escaped. Taking \{ as a brace would
                    // change depth and end the value at the wrong place.
                    if (c == u'\\') { // an escaped character never counts as a brace
                        value += c;
                        value += text[++i];
                        continue;
                    }
                    if (c == u'{' && depth++ == 0)
                        continue;
                    if (c == u'}' && --depth == 0)
                        break;
                    value += c;
                }
                ++i;
            } else {
                // A bare word such as feb runs up to the first character that is neither letter
                // nor digit, usually the comma or the closing brace.
                while (i < text.size() && (text[i].isLetterOrNumber()))
                    value += text[i++];
            }
            // The map would silently keep only the later value, so a repeated field has to be
            // refused before the insert.
            if (e.fields.contains(name))
                return fail(QStringLiteral("field twice: ") + name);
            e.fields.insert(name, value);
            skipBlanks();
            if (i < text.size() && text[i] == u',')
                ++i;
        }
        entries.append(e);
    }
    return entries;
}

// LaTeX's escapes undone: what a reader shows of a BibTeX value.
QString unescapeBibtex(QString s)
{
    // These three are written as a command with an empty group, and the group has to go with the
    // command. The pattern below takes only a backslash directly before one special character, as
    // in \% or \{, and would leave the {} behind.
    s.replace(QStringLiteral("\\textbackslash{}"), QStringLiteral("\\"));
    s.replace(QStringLiteral("\\^{}"), QStringLiteral("^"));
    s.replace(QStringLiteral("\\~{}"), QStringLiteral("~"));
    static const QRegularExpression escaped(QStringLiteral("\\\\([{}$&%#_])"));
    s.replace(escaped, QStringLiteral("\\1"));
    return s;
}

// Names of an author field: " and " at brace depth 0 separates them.
QStringList bibtexNames(const QString& field)
{
    QStringList names;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The character after a backslash is passed over, so an escaped brace in a name does not
        // change depth.
        if (field[i] == u'\\') {
            ++i;
            continue;
        }
        if (field[i] == u'{')
            ++depth;
        else if (field[i] == u'}')
            --depth;
        else if (depth == 0 && field.mid(i, 5) == u" and ") {
            // In "Inchbald, Agnes and Wickersham, Kestrel" the separator is found at 15, which
            // cuts the first name there and starts the second at 20. Inside braces depth is 1, so
            // an "and" there separates nothing and the name is returned with its braces.
            names << field.mid(start, i - start);
            start = i + 5;
        }
    }
    // What follows the last separator is always added, so a field without a separator gives one
    // name, and an empty field gives one empty name rather than none.
    names << field.mid(start);
    return names;
}

// A JSON-schema check of the keywords the CSL schema uses: type, enum, properties,
// additionalProperties, required, items, minItems, maxItems, anyOf and local $ref.
class SchemaCheck {
public:
    explicit SchemaCheck(const QJsonObject& root) : m_root(root) {}
    // Returns an empty string when v meets the schema, otherwise the first fault found, led by its
    // path. The path grows with each recursion, giving for example items[10].author[0] for a fault
    // in the first author of article 11.
    QString check(const QJsonValue& v, const QJsonObject& schema, const QString& at) const
    {
        if (schema.contains(u"$ref")) {
            // Dropping the first two characters takes the "#/" off a local reference, so "#/a/b"
            // is followed from the root through a and then b. The whole root is kept in m_root for
            // this, since a nested schema cannot reach its siblings. Other keywords beside $ref
            // are not looked at.
            const QStringList path = schema[u"$ref"].toString().mid(2).split(u'/');
            QJsonObject target = m_root;
            for (const QString& p : path)
                target = target[p].toObject();
            return check(v, target, at);
        }
        if (schema.contains(u"anyOf")) {
            QStringList why;
            // The first alternative that fits settles the matter. If none does, the reasons of all
            // of them are joined, as it is not known which one was meant.
            for (const QJsonValue& s : schema[u"anyOf"].toArray()) {
                const QString w = check(v, s.toObject(), at);
                if (w.isEmpty())
                    return {};
                why << w;
            }
            return why.join(QStringLiteral("; "));
        }
        if (schema.contains(u"type")) {
            const QJsonValue t = schema[u"type"];
            // A schema may name one type or a list of them; a single name is wrapped so that the
            // loop handles both, and one matching type is enough.
            const QJsonArray types = t.isArray() ? t.toArray() : QJsonArray{t};
            bool any = false;
            for (const QJsonValue& type : types)
                any |= isOfType(v, type.toString());
            if (!any)
                return at + QStringLiteral(": not of type ") + QJsonDocument(types).toJson(QJsonDocument::Compact);
        }
        if (schema.contains(u"enum") && !schema[u"enum"].toArray().contains(v))
            return at + QStringLiteral(": not among the values allowed");
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            const QJsonObject props = schema[u"properties"].toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (props.contains(it.key())) {
                    if (QString w = check(it.value(), props[it.key()].toObject(), at + u'.' + it.key()); !w.isEmpty())
                        return w;
                } else if (schema[u"additionalProperties"] == QJsonValue(false)) {
                    // An unknown property is refused only where additionalProperties is literally
                    // false. Where the keyword is absent the lookup gives an undefined value,
                    // which is not equal to false, and the property passes unchecked.
                    return at + QStringLiteral(": property not allowed: ") + it.key();
                }
            }
            for (const QJsonValue& r : schema[u"required"].toArray())
                if (!o.contains(r.toString()))
                    return at + QStringLiteral(": missing ") + r.toString();
        }
        if (v.isArray()) {
            const QJsonArray a = v.toArray();
            if (schema.contains(u"minItems") && a.size() < schema[u"minItems"].toInt())
                return at + QStringLiteral(": too few items");
            if (schema.contains(u"maxItems") && a.size() > schema[u"maxItems"].toInt())
                return at + QStringLiteral(": too many items");
            // Every element is checked against the same items schema. Without that keyword the
            // schema is an empty object, which accepts anything.
            for (int i = 0; i < a.size(); ++i)
                if (QString w = check(a[i], schema[u"items"].toObject(), at + QStringLiteral("[%1]").arg(i));
                    !w.isEmpty())
                    return w;
        }
        return {};
    }

private:
    static bool isOfType(const QJsonValue& v, const QString& type)
    {
        if (type == u"string")
            return v.isString();
        if (type == u"number")
            return v.isDouble();
        if (type == u"boolean")
            return v.isBool();
        if (type == u"object")
            return v.isObject();
        if (type == u"array")
            return v.isArray();
        // A type name outside this list matches nothing, so a schema that used one would be
        // reported rather than passed over.
        return false;
    }
    QJsonObject m_root;
};

PersonName person(const QString& family, const QString& given, const QString& suffix = {})
{
    return PersonName{family, given, suffix, {}};
}
PersonName literalName(const QString& text)
{
    PersonName p;
    // Only the literal is set. The family, given and suffix parts stay empty, which matters
    // because the test compares whole names.
    p.literal = text;
    return p;
}

} // namespace

// All tests read one database, built once before the first of them in a directory that lives as
// long as the object. Output goes to a directory of its own for each test, so files of one cannot
// be seen by another. A test that needs other data has to build its own database instead of
// changing m_db.
class TstCitations : public QObject {
    Q_OBJECT
    QTemporaryDir m_fixtureDir;
    QString m_db;
    std::unique_ptr<QTemporaryDir> m_out;

    QString exported(ExportFormat format, const QString& name, const QString& magazine = "The Quillmaker")
    {
        // Each export opens a new set, so sorting or filtering done in one test cannot reach
        // another. A refused export returns an empty string, while an exception passes through to
        // the test.
        auto set = matches::open(m_db);
        const QString path = m_out->filePath(name);
        if (!qm::exportMatches(*set, {}, format, path, {}, {}, magazine))
            return {};
        return readText(path);
    }

private slots:
    void initTestCase() { m_db = fixture::createDatabase(m_fixtureDir.path(), citationRows()); }
    // Runs before each test function and each data row. Assigning the new directory destroys the
    // previous one, which removes its files.
    void init() { m_out = std::make_unique<QTemporaryDir>(); }

    void namesOfAnAuthorEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<std::vector<PersonName>>("names");
        QTest::newRow("one person") << "Elspeth J. Dunmore" << std::vector{person("Dunmore", "Elspeth J.")};
        QTest::newRow("particles") << "Walter de la Mare" << std::vector{person("de la Mare", "Walter")};
        QTest::newRow("last, first") << "Dunmore, Elspeth J." << std::vector{person("Dunmore", "Elspeth J.")};
        QTest::newRow("last, first, suffix")
            << "Smith, John, Jr." << std::vector{person("Smith", "John", "Jr.")};
        // One comma again, as in "Dunmore, Elspeth J.", yet here the part after it has to be taken
        // as a suffix and not as the given name.
        QTest::newRow("first last, suffix") << "John Smith, Jr." << std::vector{person("Smith", "John", "Jr.")};
        QTest::newRow("A and B") << "Agnes Inchbald and Kestrel Wickersham"
                                 << std::vector{person("Inchbald", "Agnes"), person("Wickersham", "Kestrel")};
        QTest::newRow("A & B") << "Agnes Inchbald & Kestrel  Wickersham"
                               << std::vector{person("Inchbald", "Agnes"), person("Wickersham", "Kestrel")};
        QTest::newRow("A, B and C") << "A. B. Smith, Carl Jones AND Dora Brown"
                                    << std::vector{person("Smith", "A. B."), person("Jones", "Carl"),
                                                   person("Brown", "Dora")};
        QTest::newRow("A, B, and C") << "Ann Lee, Bob Ray, and Cy Young"
                                     << std::vector{person("Lee", "Ann"), person("Ray", "Bob"),
                                                    person("Young", "Cy")};
        // The comma could divide a family name from a given name or one person from the next. Such
        // an entry has to stay whole as a literal name rather than be split on a guess.
        QTest::newRow("unsure: last, first and C")
            << "Dunmore, Elspeth and Kestrel Wickersham"
            << std::vector{literalName("Dunmore, Elspeth and Kestrel Wickersham")};
        QTest::newRow("unsure: one word and a name")
            << "Smith and Jones" << std::vector{literalName("Smith and Jones")};
        QTest::newRow("unsure: a list without and")
            << "Ann Lee, Bob Ray, Cy Young" << std::vector{literalName("Ann Lee, Bob Ray, Cy Young")};
        QTest::newRow("one word") << "Anonymous" << std::vector{person("Anonymous", "")};
        // The letters "and" occur in both words here, so only a separate word may divide people.
        QTest::newRow("'and' inside a word") << "Alexander Sandberg" << std::vector{person("Sandberg", "Alexander")};
        // Blanks alone have to give no names at all, not one person with empty parts.
        QTest::newRow("empty") << "  " << std::vector<PersonName>{};
    }
    void namesOfAnAuthorEntry()
    {
        QFETCH(QString, entry);
        QFETCH(std::vector<PersonName>, names);
        const std::vector<PersonName> got = qm::citationNames(entry);
        QStringList shown;
        // Builds the text shown on failure: literal names in braces, others as
        // family|given|suffix, so that a wrong split can be seen.
        for (const PersonName& p : got)
            shown << (p.isLiteral() ? "{" + p.literal + "}" : p.family + "|" + p.given + "|" + p.suffix);
        QVERIFY2(got == names, qPrintable(shown.join(QStringLiteral("; "))));
    }

    void risReadsBackInTagOrder()
    {
        const QString text = exported(ExportFormat::Ris, "matches.ris");
        QString fault;
        const QList<RisRecord> records = readRis(text, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(records.size(), 14);
        // Every record: TY first, ER last, the tags in the order reference managers expect.
        const QStringList order{"TY", "ID", "AU", "TI", "T2", "VL", "IS", "SP", "PY", "DA", "KW", "N1", "ER"};
        for (const RisRecord& r : records) {
            QCOMPARE(r.first(), (QPair<QString, QString>("TY", "MGZN")));
            QCOMPARE(r.last().first, QStringLiteral("ER"));
            int at = 0;
            for (const auto& [tag, value] : r) {
                // Equal positions are allowed, so AU may repeat, and tags may be left out. A tag
                // missing from the list gives -1, which is below the starting 0 and fails as well.
                const int next = int(order.indexOf(tag));
                QVERIFY2(next >= at, qPrintable(tag + " out of order in " + risValue(r, "ID")));
                at = next;
            }
        }
        const RisRecord& r = records[10];
        QCOMPARE(risValue(r, "ID"), QStringLiteral("inchbald1949-11"));
        QCOMPARE(risValue(r, "AU"), QStringLiteral("Inchbald, Agnes|Wickersham, Kestrel"));
        QCOMPARE(risValue(r, "TI"), QStringLiteral("Ink at 50% & $5_#1 {draft} ~ ^ \\ back"));
        QCOMPARE(risValue(r, "T2"), QStringLiteral("The Quillmaker"));
        QCOMPARE(risValue(r, "VL") + " " + risValue(r, "IS") + " " + risValue(r, "SP"), QStringLiteral("2 3 5"));
        QCOMPARE(risValue(r, "PY"), QStringLiteral("1949"));
        QCOMPARE(risValue(r, "DA"), QString()); // a season names no month
        QCOMPARE(risValue(r, "KW"), QStringLiteral("Tips & {tricks}"));
        // Part and notes share one line here, and the line break in the notes has become a blank,
        // since a RIS value ends with its line.
        QCOMPARE(risValue(r, "N1"), QStringLiteral("Part 2. line one line two"));
        // A month, accents in UTF-8, and an article without author, date or page.
        QCOMPARE(risValue(records[2], "AU"), QStringLiteral("Ashdown, Émile"));
        QCOMPARE(risValue(records[1], "DA"), QStringLiteral("1950/02//"));
        QCOMPARE(risValue(records[4], "ID"), QStringLiteral("anon-5"));
        // Article 5 has no author and no page, and no issue date row exists for its issue. The
        // joined text is empty only if all three values are, and the key falls back to anon
        // without a year.
        QCOMPARE(risValue(records[4], "AU") + risValue(records[4], "PY") + risValue(records[4], "SP"), QString());
        QCOMPARE(risValue(records[13], "AU"), QStringLiteral("Dunmore, Elspeth and Kestrel Wickersham"));
    }

    // The note line: the part, then the notes with their blanks simplified as text
    // would be (Unicode blanks included), never an empty N1.
    void risNoteOfPartAndNotes_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("n1");
        QTest::newRow("notes only") << "" << "Plate  one,\tcolour" << "Plate one, colour";
        QTest::newRow("blanks around") << "" << " \r\n lead and trail \n" << "lead and trail";
        QTest::newRow("part and notes") << "3" << "\tfinal  part " << "Part 3. final part";
        QTest::newRow("part, blank notes") << "3" << " \t " << "Part 3";
        QTest::newRow("blank notes only") << "" << " \n " << "";
        // Two no-break spaces inside and an em space with a plain blank at the end have to shrink
        // to one ordinary blank and nothing.
        QTest::newRow("unicode blanks") << "" << QString::fromUtf8("Dür\u00a0\u00a0ink\u2003 ") << QString::fromUtf8("Dür ink");
        QTest::newRow("part only") << "1" << "" << "Part 1";
    }
    void risNoteOfPartAndNotes()
    {
        QFETCH(QString, part);
        QFETCH(QString, notes);
        QFETCH(QString, n1);
        // Makes an SQL literal of a cell: empty text becomes NULL, and single quotes are doubled
        // so that they do not end the string.
        const auto literal = [](const QString& s) {
            return s.isEmpty() ? QStringLiteral("NULL") : "'" + QString(s).replace("'", "''") + "'";
        };
        QTemporaryDir dir;
        // The update follows the inserts because article 1 has to exist first. Passing both values
        // to one arg call replaces them in a single pass, so a percent sign and digit in the part
        // would not be taken for a placeholder.
        const QString db = fixture::createDatabase(
            dir.path(), QStringList(matches::rows())
                            << QStringLiteral("update qm_idx set part = %1, notes = %2 where pk_qm_idx = 1")
                                   .arg(literal(part), literal(notes)));
        auto set = matches::open(db);
        const QString path = m_out->filePath("note.ris");
        QVERIFY(qm::exportMatches(*set, {}, ExportFormat::Ris, path));
        QString fault;
        const QList<RisRecord> records = readRis(readText(path), &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The dash belongs to the test: the key of article 10 ends in -10 and does not match, so
        // only article 1 is found.
        const auto first = std::find_if(records.cbegin(), records.cend(),
                                        [](const RisRecord& r) { return risValue(r, "ID").endsWith("-1"); });
        QVERIFY(first != records.cend());
        QCOMPARE(risValue(*first, "N1"), n1);
        // risValue gives an empty string both for no N1 and for an empty one, so the lines
        // themselves are counted.
        QCOMPARE(std::count_if(first->cbegin(), first->cend(), [](const auto& line) { return line.first == "N1"; }),
                 n1.isEmpty() ? 0 : 1);
    }

    void bibtexReadsBackEscaped()
    {
        const QString text = exported(ExportFormat::Bibtex, "matches.bib");
        QString fault;
        const QList<BibEntry> entries = readBibtex(text, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(entries.size(), 14);
        for (const BibEntry& e : entries)
            QCOMPARE(e.type, QStringLiteral("article"));

        const BibEntry& e = entries[10];
        QCOMPARE(e.key, QStringLiteral("inchbald1949-11"));
        QCOMPARE(bibtexNames(e.fields["author"]), (QStringList{"Inchbald, Agnes", "Wickersham, Kestrel"}));
        // The reader leaves values raw, so the title is undone here and has to give back the
        // stored text exactly, including the backslash before "back".
        QCOMPARE(unescapeBibtex(e.fields["title"]), QStringLiteral("Ink at 50% & $5_#1 {draft} ~ ^ \\ back"));
        // Nothing special is left bare: a lone brace, % or & would break the file for BibTeX.
        static const QRegularExpression bare(QStringLiteral("(?<!\\\\)[%&$#_]"));
        QVERIFY2(!bare.match(e.fields["title"]).hasMatch(), qPrintable(e.fields["title"]));
        QCOMPARE(e.fields["journal"], QStringLiteral("The Quillmaker"));
        QCOMPARE(e.fields["volume"] + " " + e.fields["number"] + " " + e.fields["pages"] + " " + e.fields["year"],
                 QStringLiteral("2 3 5 1949"));
        QCOMPARE(unescapeBibtex(e.fields["keywords"]), QStringLiteral("Tips & {tricks}"));
        QCOMPARE(e.fields["note"], QStringLiteral("Part 2. line one line two"));
        QVERIFY(!e.fields.contains("month"));

        QCOMPARE(entries[1].fields["month"], QStringLiteral("feb"));
        QCOMPARE(entries[2].fields["author"], QStringLiteral("Ashdown, Émile"));
        QCOMPARE(bibtexNames(entries[12].fields["author"]),
                 (QStringList{"Smith, A. B.", "Jones, Carl", "Brown, Dora"}));
        // One literal name, braced so that its "and" does not split it.
        QCOMPARE(bibtexNames(entries[13].fields["author"]),
                 QStringList{"{Dunmore, Elspeth and Kestrel Wickersham}"});
        // Compared without undoing escapes: quotes inside a braced value need none and have to
        // arrive unchanged.
        QCOMPARE(entries[13].fields["title"], QStringLiteral("Who \"wrote\" it"));
        QVERIFY(!entries[4].fields.contains("author") && !entries[4].fields.contains("year"));
    }

    void cslJsonMeetsTheSchema()
    {
        QFile schemaFile(QStringLiteral(QM_CSL_SCHEMA));
        QVERIFY(schemaFile.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonObject schema = QJsonDocument::fromJson(schemaFile.readAll(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);

        const QString text = exported(ExportFormat::CslJson, "matches.json");
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The exported array is checked as a whole, with the schema serving both as the starting
        // point and as the root for its references.
        const QString why = SchemaCheck(schema).check(doc.array(), schema, QStringLiteral("items"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The check itself refuses what the schema does not allow.
        QJsonArray wrong = doc.array();
        // Qt's JSON values are copies, so the added property reaches the array only when the item
        // is put back. The underscore makes it a name different from the proper container-title.
        QJsonObject item = wrong[0].toObject();
        item.insert(QStringLiteral("container_title"), QStringLiteral("x"));
        wrong[0] = item;
        QVERIFY(!SchemaCheck(schema).check(wrong, schema, "items").isEmpty());

        const QJsonArray items = doc.array();
        QCOMPARE(items.size(), 14);
        const QJsonObject a = items[10].toObject();
        QCOMPARE(a["type"].toString(), QStringLiteral("article-magazine"));
        QCOMPARE(a["id"].toString(), QStringLiteral("inchbald1949-11"));
        QCOMPARE(a["title"].toString(), QStringLiteral("Ink at 50% & $5_#1 {draft} ~ ^ \\ back"));
        QCOMPARE(a["container-title"].toString(), QStringLiteral("The Quillmaker"));
        // toString gives an empty string for a JSON number, so 2352 (volume 2, issue 3, page 5,
        // part 2) also proves that all four are written as strings.
        QCOMPARE(a["volume"].toString() + a["issue"].toString() + a["page"].toString() + a["part"].toString(),
                 QStringLiteral("2352"));
        // date-parts is a list of dates, each a list of its parts: [[1949]] for a season,
        // [[1950,2]] for February. The inner array is wrapped in QJsonValue because a single array
        // in braces could be taken as a copy instead of a nested element.
        QCOMPARE(a["issued"].toObject()["date-parts"].toArray(), (QJsonArray{QJsonValue(QJsonArray{1949})}));
        // JSON can hold a line break, so the notes keep theirs, and the part has its own property
        // instead of leading the note.
        QCOMPARE(a["note"].toString(), QStringLiteral("line one\nline two"));
        QCOMPARE(a["author"].toArray(),
                 (QJsonArray{QJsonObject{{"family", "Inchbald"}, {"given", "Agnes"}},
                             QJsonObject{{"family", "Wickersham"}, {"given", "Kestrel"}}}));
        QCOMPARE(items[1].toObject()["issued"].toObject()["date-parts"].toArray(),
                 (QJsonArray{QJsonValue(QJsonArray{1950, 2})}));
        QVERIFY(!items[0].toObject().contains("part"));
        QCOMPARE(items[13].toObject()["author"].toArray(),
                 (QJsonArray{QJsonObject{{"literal", "Dunmore, Elspeth and Kestrel Wickersham"}}}));
        // Without a magazine title there is no container title; the file is still valid.
        const QJsonDocument bare = QJsonDocument::fromJson(exported(ExportFormat::CslJson, "m.json", "").toUtf8());
        QVERIFY(!bare.array()[0].toObject().contains("container-title"));
        QVERIFY(SchemaCheck(schema).check(bare.array(), schema, "items").isEmpty());
    }

    // Keys follow the article, not the export: the same in another order or a
    // subset, and different for every article, even by one author in one year.
    void keysStableAndUnique()
    {
        const auto keysOf = [](const QString& bib) {
            QString fault;
            QMap<QString, QString> byArticle;
            // The piece after the last dash is the article's number, "1" in adams1950-1 and "5" in
            // anon-5, so keys of two exports can be matched by article whatever their order. A
            // reading fault is not reported here but gives an empty map, which the size checks
            // catch.
            for (const BibEntry& e : readBibtex(bib, &fault))
                byArticle.insert(e.key.section(u'-', -1), e.key);
            return byArticle;
        };
        const QMap<QString, QString> all = keysOf(exported(ExportFormat::Bibtex, "all.bib"));
        QCOMPARE(all.size(), 14);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 14);
        // Articles 1 and 6 share author and issue, so only the number at the end keeps their keys
        // apart.
        QCOMPARE(all["1"], QStringLiteral("adams1950-1"));
        QCOMPARE(all["6"], QStringLiteral("adams1950-6"));

        auto set = matches::open(m_db);
        set->setSortKeys({{set->fieldIndex(QStringLiteral("title")), true}});
        // Keeps the even article numbers, 2 to 14, which are the 7 expected below. This export
        // also has another magazine title, which must not change a key either.
        set->setFilter([](const qm::DataSet& s, int row) { return s.storedValue(row, 0).toInt() % 2 == 0; });
        set->setFiltered(true);
        const QString path = m_out->filePath(QStringLiteral("some.bib"));
        QVERIFY(qm::exportMatches(*set, {}, ExportFormat::Bibtex, path, {}, {}, QStringLiteral("QM")));
        const QMap<QString, QString> some = keysOf(readText(path));
        QCOMPARE(some.size(), 7);
        for (auto it = some.cbegin(); it != some.cend(); ++it)
            QCOMPARE(it.value(), all[it.key()]);
    }

    void formatFromSuffixOrFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        // The upper-case suffix has to be recognised too. This row and the JSON row use the same
        // filter with different results, so the suffix decides over the filter; the rows without
        // one show the filter deciding.
        QTest::newRow("ris") << "refs.RIS" << 0 << int(ExportFormat::Ris) << ".ris";
        QTest::newRow("bib") << "refs.bib" << 1 << int(ExportFormat::Bibtex) << ".bib";
        QTest::newRow("json") << "refs.json" << 0 << int(ExportFormat::CslJson) << ".json";
        QTest::newRow("no suffix: the RIS filter") << "refs" << 2 << int(ExportFormat::Ris) << ".ris";
        QTest::newRow("no suffix: the BibTeX filter") << "refs" << 3 << int(ExportFormat::Bibtex) << ".bib";
        QTest::newRow("no suffix: the CSL-JSON filter") << "refs" << 4 << int(ExportFormat::CslJson) << ".json";
    }
    void formatFromSuffixOrFilter()
    {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(int, format);
        QFETCH(QString, suffix);
        QCOMPARE(int(qm::exportFormatOf(name, qm::exportFilters().at(filter))), format);
        QCOMPARE(qm::exportSuffixOf(ExportFormat(format)), suffix);
    }

    // The same atomic write as the CSV export: a target that cannot be written is
    // named with the reason, a cancel leaves the earlier file whole.
    void refusedCitationExportKeepsTheEarlierFile()
    {
        auto set = matches::open(m_db);
        const QString path = m_out->filePath(QStringLiteral("refs.ris"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        f.close();
        // A progress callback that returns false cancels the export, which is reported by a false
        // result and not by an exception.
        QVERIFY(!qm::exportMatches(*set, {}, ExportFormat::Ris, path, {}, [](int, int) { return false; }));
        QCOMPARE(readText(path), QStringLiteral("earlier"));
        // A directory with the target's name cannot be replaced by a file, which forces the write
        // to fail on any platform.
        QVERIFY(QDir(m_out->path()).mkdir(QStringLiteral("folder.bib")));
        const QString folder = m_out->filePath(QStringLiteral("folder.bib"));
        QString named;
        try {
            qm::exportMatches(*set, {}, ExportFormat::Bibtex, folder);
        } catch (const qm::FileError& e) {
            named = e.fileName();
        }
        // If nothing were thrown, named would still be empty and fail here. The error has to carry
        // the path the caller gave, not that of a temporary file.
        QCOMPARE(named, folder);
        // Neither the cancelled nor the failed export may leave a partial or temporary file
        // behind; the folder is not listed because only files are asked for.
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), QStringList{"refs.ris"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCitations)
#include "tst_citations.moc"
