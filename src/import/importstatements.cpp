/*
 * These SQL texts carry workbook rows into the index by way of the staging table xls_qm_idx. The
 * table must exist and be filled first; authors and categories then go in before the articles,
 * whose insert finds their keys by name. The last statement needs no staging, as its rows arrive
 * as JSON.
 */
#include "importstatements.h"

namespace qm::importsql {

const QString kDropStaging = QStringLiteral("drop table if exists xls_qm_idx;");
const QString kCreateStaging = QStringLiteral(
    "create table if not exists xls_qm_idx (pk_xls_qm_idx    integer primary key, line              integer, "
    "volume\t\tinteger, issue\t\tinteger, page\t\tinteger, cod_category      integer, category\t\tvarchar(60),"
    "title\t        varchar(150),part\t\tinteger, cod_author        integer, author\t        varchar(60), "
    "notes             varchar(150)); ");
// NULL lets SQLite assign the key; ?1 to ?11 follow kCreateStaging's column order from line to
// notes, so both must change together.
const QString kStageRecord =
    QStringLiteral("insert into xls_qm_idx values( NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11);");
// Only rows whose issue the index lacks count, so this must run before kAddArticles adds those
// issues.
const QString kAddAuthors = QStringLiteral(
    "insert into authors select   distinct NULL, author, NULL from     xls_qm_idx where    author not in "
    "(select   author_name from     authors) and      issue not in  (select   issue from     QM_idx) and      "
    "(volume > 0 and       issue > 0) and      upper(title) not like ('%FENWRAY%') and      upper(title) not like "
    "('%TARNHOLT%'); ");
const QString kAddCategories = QStringLiteral(
    "insert into categories select   distinct NULL, category, NULL from     xls_qm_idx where    category not in "
    "(select   category from     categories) and      issue not in    (select   issue from     QM_idx) and      "
    "(volume > 0 and       issue > 0) and      upper(title) not like ('%FENWRAY%') and      upper(title) not like "
    "('%TARNHOLT%'); ");
// The inner joins drop a staged row whose author or category has no match. NULL = '' is not true
// in SQL, hence the ifnull branch: a NULL part matches '', but not 2.
const QString kAddArticles = QStringLiteral(
    "insert into qm_idx select   NULL, x.volume, x.issue, x.page, c.pk_categories, x.title, x.part,         "
    "a.pk_authors, x.notes from     xls_qm_idx as x inner join authors as a               on x.author = "
    "a.author_name            inner join categories as c               on x.category = c.category where    not "
    "exists (select   issue                      from     qm_idx                      where    issue = x.issue    "
    "                  and      volume = x.volume                      and      page = x.page                    "
    "  and      (part = x.part or (ifnull(part, '') = '' and ifnull(x.part, '') = ''))                      and      "
    "title = x.title) and      (x.volume > 0 and       "
    "x.issue > 0) and      upper(x.title) not like ('%TAVIN FENWRAY%') and      upper(x.title) not like ('%OSKE "
    "TARNHOLT%'); ");

// The key from json_each is the zero-based array position, so 0 means the first row passed. A JSON
// null part is extracted as NULL and counts as empty. Keep this test in step with kAddArticles, or
// the marks will disagree with what a run inserts.
const QString kRowsInIndex = QStringLiteral(
    "select x.key as position from json_each(?1) as x where exists (select 1 from qm_idx as q "
    "where q.issue = json_extract(x.value, '$[1]') and q.volume = json_extract(x.value, '$[0]') "
    "and q.page = json_extract(x.value, '$[2]') and (q.part = json_extract(x.value, '$[3]') "
    "or (ifnull(q.part, '') = '' and ifnull(json_extract(x.value, '$[3]'), '') = '')) "
    "and q.title = json_extract(x.value, '$[4]')) order by x.key;");

} // namespace qm::importsql
