// Writes a made-up Quillmakers index: the schema, then issue dates, authors,
// categories and articles, filled deterministically from a fixed seed.
//
//   make_sample_db --schema data/schema.sql --out QM_idx.db --articles 2000 [--force]
//
// The file is written beside its target and renamed into place, so an existing
// database is never left half-written; without --force an existing one is kept.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The made-up content is drawn from one of these, so it must be passed by reference: a copy would
// repeat the same draws.
struct Rng { // splitmix64: the same sequence on every platform
    std::uint64_t s;
    std::uint64_t next()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be above zero, since it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Takes the array by reference so that N comes from its type. A table can grow with no count
    // to update, but its new length changes which entry a given draw picks.
    template <typename T, std::size_t N>
    const T& pick(const T (&a)[N])
    {
        return a[below(static_cast<int>(N))];
    }
};

const char* const kFirst[] = {"Agnes",    "Bertram",  "Cordelia", "Dorian",   "Elspeth", "Fergus",   "Ginevra",
                              "Hollis",   "Isolde",   "Jasper",   "Kestrel",  "Lavinia", "Mortimer", "Nerys",
                              "Oswin",    "Perpetua", "Quentin",  "Rosalind", "Silas",   "Thea",     "Ulric",
                              "Verity",   "Wendel",   "Ximena",   "Yorick",   "Zelda",   "Ambrose",  "Briony",
                              "Cuthbert", "Delphine", "Ebba",     "Florian"};
// variantOf finds a surname by looking it up here, so one with a space in it, such as "Van Inkel",
// stays whole.
const char* const kLast[] = {"Ashdown",      "Blackwood",   "Carrow",    "Dunmore",      "Elderfield",   "Fairweather",
                             "Gallowglass",  "Hawthorne",   "Inchbald",  "Jessop",       "Kittering",    "Larkspur",
                             "Merriwether",  "Nettlefold",  "Ormsby",    "Pennywhistle", "Quillfeather", "Rookwood",
                             "Stainforth",   "Thistlewood", "Underhill", "Vantreight",   "Wickersham",   "Yardley",
                             "Zoller",       "O'Brannagh",  "D'Arcelle", "O'Fallow",     "MacQuill",     "Van Inkel",
                             "Saint-Aubrel", "Ferreday"};
const char* const kCategories[] = {"Fountain pens",       "Dip pens and holders",
                                   "Nibs and repairs",    "Inks and pigments",
                                   "Calligraphy",         "Letter writing",
                                   "Writing desks",       "Paper and vellum",
                                   "Quill cutting",       "Penmanship lessons",
                                   "Collector's corner",  "Restoration",
                                   "History of writing",  "Auctions and fairs",
                                   "Book reviews",        "Letters to the editor",
                                   "Club news",           "Profiles",
                                   "Workshop tips",       "Inkwells and stands",
                                   "Sealing wax",         "Blotters and sand",
                                   "Pen cases",           "Stationers",
                                   "Travel writing sets", "Illumination",
                                   "Copperplate",         "Italic hands",
                                   "Gothic scripts",      "Signatures",
                                   "Postal history",      "Puzzles",
                                   "Editorial",           "Obituaries",
                                   "Index and errata",    "Miscellany"};
const char* const kAdjectives[] = {"forgotten", "golden",   "humble", "curious",  "silent", "elegant",   "broken",
                                   "patient",   "restless", "hidden", "splendid", "modest", "weathered", "gilded"};
const char* const kNouns[] = {"nib",           "inkwell",   "quill",       "penknife", "blotter",
                              "letter",        "ledger",    "copybook",    "feather",  "scriptorium",
                              "writing slope", "pen wiper", "sand shaker", "ink stain"};
const char* const kTemplates[] = {"The %a %n",
                                  "A %a %n and its maker",
                                  "Notes on the %a %n",
                                  "Restoring a %a %n",
                                  "My grandfather's %n",
                                  "The \"%N\" %n revisited",
                                  "Why the %n matters",
                                  "Letters from a %a %n",
                                  "Collecting the %a %n",
                                  "The %n: a beginner's guide",
                                  "In praise of the %a %n",
                                  "Making a %n at home"};
const char* const kNames[] = {"Silver Wren", "Blue Heron", "Old Faithful", "Night Owl", "Copper Fox", "Lark"};
const char* const kNotes[] = {"With drawings.",
                              "See also the letters page.",
                              "Reprinted from an earlier issue.",
                              "Includes a pull-out chart.",
                              "Errata in the following issue.",
                              "Photographs by the author.",
                              "The \"long\" version.",
                              "Contributor's own pen shown."};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Draws a template, then one word for each placeholder from left to right: "Restoring a %a %n"
// with "golden" and "nib" gives "Restoring a golden nib".
std::string makeTitle(Rng& r)
{
    std::string t = r.pick(kTemplates), out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 1 < t.size()) {
            char c = t[++i];
            // Any letter but a and n lands on kNames, so a new kind of placeholder needs its own
            // case here.
            out += c == 'a' ? r.pick(kAdjectives) : c == 'n' ? r.pick(kNouns) : r.pick(kNames);
        } else {
            out += t[i];
        }
    }
    // Matters for a template that opens with a placeholder, as the adjectives and nouns are in
    // lower case.
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Lets through the three codes that mean success and ends the program on any other. The exit
// leaves the temporary file behind and the target untouched; the next run that gets to building
// removes the leftover.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "make_sample_db: %s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        std::exit(1);
    }
}

// One prepared statement, run once per row: bind the values by number, counted from 1, then call
// run. It must go out of scope before sqlite3_close, which refuses to close while a statement is
// open; hence the blocks around its uses in main.
struct Insert {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Insert(sqlite3* d, const char* sql) : db(d) { check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql); }
    ~Insert() { sqlite3_finalize(st); }
    // An empty string is stored as NULL, which is how main leaves out a note or a part.
    // SQLITE_TRANSIENT has SQLite copy the bytes, so v need not outlive the call.
    Insert& text(int i, const std::string& v)
    {
        if (v.empty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& integer(int i, long long v)
    {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    // The reset readies the statement for the next row but keeps the bound values. They are
    // cleared separately, so a value not bound next time is NULL and not the previous row's.
    void run()
    {
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// The spelling of a name an indexer might have typed instead (one of four kinds
// by n): "Last, First", initials for the given names, a letter typed twice in
// the surname, capitals. Empty for a name it cannot take apart.
std::string variantOf(const std::string& name, long n)
{
    const char* last = nullptr;
    for (const char* l : kLast) {
        // A match needs a space before the surname and at least one character before that space,
        // so a bare surname finds nothing.
        const std::size_t len = std::strlen(l);
        if (name.size() > len + 1 && name.compare(name.size() - len, len, l) == 0 && name[name.size() - len - 1] == ' ')
            last = l;
    }
    if (!last)
        return {};
    const std::string surname = last;
    // In "Thea M. Jessop" the surname has 6 of 14 characters, so the first 14 - 6 - 1 = 7 are the
    // given names, "Thea M.".
    const std::string given = name.substr(0, name.size() - surname.size() - 1);
    switch (n % 4) {
    case 0:
        return surname + ", " + given;
    case 1: {
        // Takes each letter that opens a word: "Thea M." becomes "T. M. ", whose trailing space
        // parts it from the surname.
        std::string initials;
        for (std::size_t i = 0; i < given.size(); ++i)
            if (given[i] != ' ' && given[i] != '.' && (i == 0 || given[i - 1] == ' '))
                initials += std::string(1, given[i]) + ". ";
        return initials + surname;
    }
    // The third letter is typed twice: "Yardley" becomes "Yarrdley". A surname under six letters
    // gives an empty result, which the caller skips.
    case 2:
        return surname.size() < 6 ? std::string() : given + " " + surname.substr(0, 3) + surname[2] + surname.substr(3);
    default: {
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return upper;
    }
    }
}

} // namespace

// Issues, authors and categories are made before the articles, which refer to them by number, and
// the variant spellings last, as they move finished articles. Returns 2 for wrong usage, 1 for a
// refusal or failure and 0 once the file is in place.
int main(int argc, char** argv)
{
    std::string schemaPath, outPath;
    long articles = 2000;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--schema" && i + 1 < argc)
            schemaPath = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (a == "--articles" && i + 1 < argc)
            articles = std::atol(argv[++i]);
        else if (a == "--force")
            force = true;
        else {
            std::fprintf(stderr, "usage: make_sample_db --schema FILE --out FILE [--articles N] [--force]\n");
            return 2;
        }
    }
    if (schemaPath.empty() || outPath.empty() || articles < 0) {
        std::fprintf(stderr, "usage: make_sample_db --schema FILE --out FILE [--articles N] [--force]\n");
        return 2;
    }
    if (!force && std::ifstream(outPath).good()) {
        std::fprintf(stderr, "make_sample_db: %s exists; keeping it (use --force to replace it)\n", outPath.c_str());
        return 1;
    }
    std::ifstream in(schemaPath);
    if (!in) {
        std::fprintf(stderr, "make_sample_db: cannot read %s\n", schemaPath.c_str());
        return 1;
    }
    std::stringstream schema;
    schema << in.rdbuf();

    // In the target's own directory, so that the rename at the end stays within one file system.
    const std::string tmpPath = outPath + ".tmp";
    // A leftover from a stopped run would be opened as an existing database and the schema run on
    // top of it.
    std::remove(tmpPath.c_str());
    sqlite3* db = nullptr;
    check(sqlite3_open(tmpPath.c_str(), &db), db, "open");
    // Without a journal or waits for the disk the build is faster but cannot be rolled back; a
    // broken build costs only the temporary file. This must come before "begin", as synchronous
    // cannot change inside a transaction.
    check(sqlite3_exec(db, "pragma journal_mode=off; pragma synchronous=off;", nullptr, nullptr, nullptr), db,
          "pragma");
    check(sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, nullptr), db, "schema");
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");

    // Draws are taken in program order, so adding, removing or moving one changes the content
    // drawn after it.
    Rng r{20121204};

    // Issues: numbers run on across volumes; one volume a year; the periodicity
    // changes with the years.
    const long issues = std::max<long>(12, articles / 60);
    struct Issue {
        int volume, number;
    };
    std::vector<Issue> allIssues;
    {
        Insert ins(db, "insert into cross_issue_date values (NULL, ?, ?, ?, ?, ?, ?)");
        int volume = 0, number = 0;
        // For 2000 articles the goal is 2000 / 60 = 33 issues: volumes 1 and 2 take twelve each,
        // and volume 3 stops part-way through its year at issue 33.
        while (number < issues) {
            ++volume;
            const int year = 1949 + volume;
            // Volume 1 is 1950, so monthly runs to 1969, fortnightly from 1970 to 2009 and weekly
            // from 2010. The limits 20 and 60 stand in both lines and must agree.
            const char* periodicity = volume <= 20 ? "monthly" : volume <= 60 ? "fortnightly" : "weekly";
            const int perYear = volume <= 20 ? 12 : volume <= 60 ? 26 : 52;
            for (int k = 0; k < perYear && number < issues; ++k) {
                ++number;
                std::string date;
                if (perYear == 12) {
                    date = std::string(kMonths[k]) + " " + std::to_string(year);
                } else {
                    // Issues lie 365 / 26 = 14 or 365 / 52 = 7 days apart. The highest results are
                    // 25 * 14 + 1 = 351 and 51 * 7 + 1 = 358, so the loop below ends before the
                    // months run out.
                    const int dayOfYear = k * (365 / perYear) + 1;
                    int month = 0, day = dayOfYear;
                    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                    // Day 43, the fourth fortnightly issue, loses January's 31 and becomes 12 Feb.
                    // Leap days are not counted.
                    while (day > len[month])
                        day -= len[month++];
                    date = std::to_string(day) + " " + std::string(kMonths[month]).substr(0, 3) + " "
                           + std::to_string(year);
                }
                const std::string note = r.chance(5) ? "Special issue" : (r.chance(3) ? "Issue's cover in colour" : "");
                ins.integer(1, volume)
                    .integer(2, year)
                    .integer(3, number)
                    .text(4, date)
                    .text(5, periodicity)
                    .text(6, note)
                    .run();
                allIssues.push_back({volume, number});
            }
        }
    }

    // Authors: one person or two, some with apostrophes in their names. Names are
    // unique, as in the real index: the import matches authors by name.
    const long authorCount = std::max<long>(40, articles / 20);
    {
        Insert ins(db, "insert into authors values (NULL, ?, ?)");
        std::set<std::string> used;
        for (long i = 0; i < authorCount; ++i) {
            std::string name;
            // The empty name makes the first pass run. 32 first names and 32 surnames give only
            // 1024 plain pairs, so a retry always adds a middle initial, and from the tenth
            // attempt a second one.
            for (int attempt = 0; name.empty() || used.count(name); ++attempt) {
                name = std::string(r.pick(kFirst)) + " ";
                if (attempt > 0 || r.chance(40)) { // middle initials tell namesakes apart
                    name += static_cast<char>('A' + r.below(26));
                    name += ". ";
                    if (attempt > 8) {
                        name += static_cast<char>('A' + r.below(26));
                        name += ". ";
                    }
                }
                name += r.pick(kLast);
                if (r.chance(8))
                    name += std::string(" and ") + r.pick(kFirst) + " " + r.pick(kLast);
            }
            used.insert(name);
            ins.text(1, name).text(2, r.chance(5) ? "Also writes as \"The Scribe\"" : "").run();
        }
    }

    const int categoryCount = static_cast<int>(sizeof kCategories / sizeof *kCategories);
    {
        Insert ins(db, "insert into categories values (NULL, ?, ?)");
        for (int i = 0; i < categoryCount; ++i)
            ins.text(1, kCategories[i]).text(2, i % 7 == 0 ? "Regular column" : "").run();
    }

    // Articles, issue by issue, page by page.
    {
        Insert ins(db, "insert into qm_idx values (NULL, ?, ?, ?, ?, ?, ?, ?, ?)");
        long written = 0;
        for (std::size_t k = 0; k < allIssues.size() && written < articles; ++k) {
            const long left = articles - written;
            const long issuesLeft = static_cast<long>(allIssues.size() - k);
            // The share is worked out anew from what is left, so the random part of up to 3 either
            // way does not add up: 2000 articles over 33 issues start at 60, giving 57 to 63. The
            // last issue takes the remainder.
            long inIssue = issuesLeft == 1 ? left : std::min(left, left / issuesLeft + r.below(7) - 3);
            // With few articles the random part can bring the share to zero or below. One is
            // always available, since the outer loop runs only while some are left.
            if (inIssue < 1)
                inIssue = 1;
            int page = 1 + r.below(3);
            for (long a = 0; a < inIssue; ++a, ++written) {
                const bool inParts = r.chance(6);
                const std::string part = inParts ? std::to_string(1 + r.below(4)) : "";
                // Category and author keys are taken to count from 1 in the order of insertion
                // above, hence 1 + below(...).
                ins.integer(1, allIssues[k].volume)
                    .integer(2, allIssues[k].number)
                    .integer(3, page)
                    .integer(4, 1 + r.below(categoryCount))
                    .text(5, makeTitle(r))
                    .text(6, part)
                    .integer(7, 1 + r.below(static_cast<int>(authorCount)))
                    .text(8, r.chance(15) ? r.pick(kNotes) : "")
                    .run();
                page += 1 + r.below(4);
            }
        }
    }

    // A big index has some names typed two ways: every 300th author (of one person)
    // gets a variant spelling, under which a third of their articles are filed.
    // Made from the authors' numbers, not the seed: the rest stays as it was.
    if (articles >= 20000) {
        // Collected in full before a variant is inserted, so the new rows cannot turn up in the
        // query. 20000 articles have 1000 authors, which leaves the keys 300, 600 and 900 to
        // choose from.
        std::vector<std::pair<long long, std::string>> chosen;
        {
            sqlite3_stmt* st = nullptr;
            const char* sql = "select pk_authors, author_name from authors where pk_authors % 300 = 0 "
                              "and author_name not like '% and %' order by pk_authors";
            check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
            while (sqlite3_step(st) == SQLITE_ROW)
                chosen.emplace_back(sqlite3_column_int64(st, 0),
                                    reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        }
        // The names in use, so that a variant never repeats one and names stay unique.
        std::set<std::string> names;
        {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, "select author_name from authors", -1, &st, nullptr), db, "names");
            while (sqlite3_step(st) == SQLITE_ROW)
                names.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        Insert author(db, "insert into authors values (NULL, ?, NULL)");
        Insert move(db, "update qm_idx set cod_author = ? where cod_author = ? and pk_qm_idx % 3 = 0");
        long n = 0;
        for (const auto& [key, name] : chosen) {
            // n counts skipped names too, so the kind of spelling depends on the place in key
            // order: the first gets "Last, First", the second initials.
            const std::string variant = variantOf(name, n++);
            if (variant.empty() || !names.insert(variant).second)
                continue;
            author.text(1, variant).run();
            // The new author's key must be read before another insert on this connection replaces
            // it.
            move.integer(1, sqlite3_last_insert_rowid(db)).integer(2, key).run();
        }
    }

    // analyze gathers the statistics that SQLite's query planner uses, so it runs once the rows
    // are in.
    check(sqlite3_exec(db, "commit; analyze;", nullptr, nullptr, nullptr), db, "commit");
    // The file must be closed before it is renamed. check gets no handle here and takes its text
    // from the code alone.
    check(sqlite3_close(db), nullptr, "close");
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::perror("make_sample_db: rename");
        return 1;
    }
    std::printf("wrote %s: %ld articles, %ld issues, %ld authors, %d categories\n", outPath.c_str(), articles,
                static_cast<long>(allIssues.size()), authorCount, categoryCount);
    return 0;
}
