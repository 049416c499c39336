#pragma once
#include "namevariants.h"
#include <QString>
#include <set>
#include <utility>
#include <vector>

struct sqlite3;

// Pairs of author (or category) names that are probably one name spelt two
// ways, most likely first. No widgets, no writes: the variants window runs it
// on a thread of its own.
namespace qm::variants {

struct NameRow {
    qint64 key = 0;
    QString name;
    qint64 articles = 0;
};

// Why a pair is offered, from the surest to the least sure.
enum class Reason {
    SameLetters, // the same letters once accents, case, punctuation and spacing are ignored
    WordOrder,   // the same words in another order
    Initials,    // initials against full given names, surname the same
    OneLetter,   // one letter changed, added, left out or two swapped, in one word
};
QString reasonText(Reason reason);

struct CandidatePair {
    NameRow left; // the name with more articles (the likelier one to keep)
    NameRow right;
    Reason reason = Reason::SameLetters;
};

// Names whose letters number fewer than this are never offered for a one-letter difference.
constexpr int kOneLetterMinimum = 6;

// The pairs among names, skipping those in notSame ((smaller key, larger key)).
// For authors, an entry of several persons ("A and B") pairs only with another such entry.
std::vector<CandidatePair> findPairs(const std::vector<NameRow>& names, Kind kind,
                                     const std::set<std::pair<qint64, qint64>>& notSame);

// The names of the kind with their numbers of articles, as the database holds them.
std::vector<NameRow> readNames(sqlite3* db, Kind kind);

// readNames, then findPairs without the pairs remembered as distinct.
std::vector<CandidatePair> findPairs(sqlite3* db, Kind kind);

} // namespace qm::variants
