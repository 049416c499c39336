#pragma once
// The printed reports read from the index: an author's bibliography and an issue's
// contents. Widget-free: the windows show them through the print preview.
#include "reportprintout.h"
#include <QString>

namespace qm {

// Read on a read-only connection of their own, whole, before anything is laid out.

// Every article of the author (authors.pk_authors = authorKey) by year, then volume,
// issue, page and part, under a heading per year with its count, and the total.
// Articles of no known year come last. Throws DatabaseError when the index cannot be read.
Report authorBibliography(const QString& databaseFile, const QString& authorKey, const QString& authorName);

// The issue a report covers, as the issue-dates table gives it.
struct IssueOfReport {
    QString volume;
    QString issue;
    QString year;
    QString date;
    QString periodicity;
};

// The issue's articles in page order (then part), with part, title, author,
// category and notes; the issue's date in the heading and the count at the end.
Report issueContents(const QString& databaseFile, const IssueOfReport& issue);

} // namespace qm
