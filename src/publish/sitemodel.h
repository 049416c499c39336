#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace qm {
class Connection;

// The index as the site shows it, read once. Values are the database's text
// (numbers as digits, NULL as empty).
struct SiteArticle {
    qint64 key = 0; // pk_qm_idx
    int issue = -1; // into SiteModel::issues
    int place = 0;  // its row on the issue's page, from 1: the page's anchor "a<place>"
    QString page, part, title, notes;
    int author = -1;   // into SiteModel::authors; -1 when there is none
    int category = -1; // into SiteModel::categories
};

struct SiteIssue {
    QString volume, issue, year, date, periodicity, notes;
    QString file; // the page's name without folder: "12-57.html"
    std::vector<int> articles; // in page order
};

struct SitePerson { // an author or a category
    qint64 key = 0;
    QString name, notes;
    QString file; // "1234.html"
    std::vector<int> articles;
};

struct SiteModel {
    std::vector<SiteArticle> articles; // by volume, issue, page, part, key
    std::vector<SiteIssue> issues;     // by volume and issue
    std::vector<SitePerson> authors;   // by name
    std::vector<SitePerson> categories;
};

// Reads every article, author, category and issue date.
SiteModel readSiteModel(Connection& db);

// The name of a page or file made from a value: digits, letters a-z and "-" as
// they are; anything else written as "_" and its code in hex, so that no value
// can make a path or a name two systems read differently.
QString safeFileName(const QString& value);

// The words of a text as the site's search finds them: folded (accents and case
// dropped), split at every character that is neither letter nor digit.
QStringList searchWords(const QString& text);

// The search data's file for a word: its first two characters, made safe.
QString wordShardKey(const QString& word);

} // namespace qm
