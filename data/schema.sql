-- The Quillmakers index database. Column orders are binding: the import inserts
-- rows by position. Every key is an integer primary key, filled by the engine for NULL.

create table qm_idx (
    pk_qm_idx     integer primary key,
    volume        integer,
    issue         integer,
    page          integer,
    cod_category  integer,
    title         varchar(100),
    part          integer,      -- a part number; edited as text of 10 characters
    cod_author    integer,
    notes         varchar(150)
);

create table authors (
    pk_authors    integer primary key,
    author_name   varchar(60),
    notes         varchar(255)
);

create table categories (
    pk_categories integer primary key,
    category      varchar(60),
    notes         varchar(100)
);

create table cross_issue_date (
    pk_cross_issue_date integer primary key,
    volume        integer,
    year          integer,
    issue         integer,
    date          varchar(255),
    periodicity   varchar(255),
    notes         varchar(255)
);

create table if not exists xls_qm_idx (pk_xls_qm_idx    integer primary key, line              integer, volume		integer, issue		integer, page		integer, cod_category      integer, category		varchar(60),title	        varchar(150),part		integer, cod_author        integer, author	        varchar(60), notes             varchar(150));

-- One row per entry. Left joins: an entry whose author, category or issue row
-- is missing is still listed, with those columns empty.
create view v_qm_idx as
select q.pk_qm_idx                 as pk_qm_idx,
       q.volume                    as volume,
       q.issue                     as issue,
       d.year                      as year,
       d.date                      as date,
       q.page                      as page,
       c.category                  as category,
       q.part                      as part,
       a.author_name               as author_name,
       q.title                     as title,
       q.notes                     as notes,
       d.periodicity               as periodicity
from qm_idx q
left join authors a          on a.pk_authors = q.cod_author
left join categories c       on c.pk_categories = q.cod_category
left join cross_issue_date d on d.volume = q.volume and d.issue = q.issue;

-- The view's join on volume and issue.
create index cross_issue_date_volume_issue on cross_issue_date (volume, issue);
-- The import's duplicate test on issue, volume, page, part and title, and the
-- last-issue look-up.
create index qm_idx_issue_volume_page on qm_idx (issue, volume, page, part, title);
-- The import matches names by equality.
create index authors_name on authors (author_name);
create index categories_name on categories (category);
