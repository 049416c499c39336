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

-- The search index of the Find box (src/db/searchindex.cpp makes the same on a
-- database without it): full-text over each article's words, its content read
-- from the view below, kept in step by triggers on every table it reads.
create view if not exists qm_search_source as
select q.pk_qm_idx as pk_qm_idx, q.title as title, a.author_name as author_name, c.category as category,
       q.notes as notes, d.periodicity as periodicity,
       replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(d.date,
           '0', ''), '1', ''), '2', ''), '3', ''), '4', ''), '5', ''), '6', ''), '7', ''), '8', ''), '9', '')
           as date
from qm_idx q
left join authors a on a.pk_authors = q.cod_author
left join categories c on c.pk_categories = q.cod_category
left join cross_issue_date d on d.pk_cross_issue_date =
    (select min(x.pk_cross_issue_date) from cross_issue_date x where x.volume = q.volume and x.issue = q.issue);

create virtual table if not exists qm_search using fts5(title, author_name, category, notes, periodicity, date, content='qm_search_source', content_rowid='pk_qm_idx', tokenize='unicode61 remove_diacritics 2', prefix='3');

create index if not exists qm_search_author_refs on qm_idx (cod_author);

create index if not exists qm_search_category_refs on qm_idx (cod_category);

create trigger if not exists qm_search_qm_idx_insert after insert on qm_idx for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select new.pk_qm_idx); end;

create trigger if not exists qm_search_qm_idx_delete before delete on qm_idx for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select old.pk_qm_idx); end;

create trigger if not exists qm_search_qm_idx_update_before before update of pk_qm_idx, volume, issue, cod_category, title, cod_author, notes on qm_idx for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select old.pk_qm_idx); end;

create trigger if not exists qm_search_qm_idx_update_after after update of pk_qm_idx, volume, issue, cod_category, title, cod_author, notes on qm_idx for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select new.pk_qm_idx); end;

create trigger if not exists qm_search_authors_update_before before update of pk_authors, author_name on authors for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author in (old.pk_authors, new.pk_authors)); end;

create trigger if not exists qm_search_authors_update_after after update of pk_authors, author_name on authors for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author in (old.pk_authors, new.pk_authors)); end;

create trigger if not exists qm_search_authors_delete_before before delete on authors for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author = old.pk_authors); end;

create trigger if not exists qm_search_authors_delete_after after delete on authors for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author = old.pk_authors); end;

create trigger if not exists qm_search_authors_insert after insert on authors for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, null, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author = new.pk_authors); insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_author = new.pk_authors); end;

create trigger if not exists qm_search_categories_update_before before update of pk_categories, category on categories for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category in (old.pk_categories, new.pk_categories)); end;

create trigger if not exists qm_search_categories_update_after after update of pk_categories, category on categories for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category in (old.pk_categories, new.pk_categories)); end;

create trigger if not exists qm_search_categories_delete_before before delete on categories for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category = old.pk_categories); end;

create trigger if not exists qm_search_categories_delete_after after delete on categories for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category = old.pk_categories); end;

create trigger if not exists qm_search_categories_insert after insert on categories for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, null, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category = new.pk_categories); insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where cod_category = new.pk_categories); end;

create trigger if not exists qm_search_issue_dates_update_before before update of pk_cross_issue_date, volume, issue, date, periodicity on cross_issue_date for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = old.issue and volume = old.volume union select pk_qm_idx from qm_idx where issue = new.issue and volume = new.volume); end;

create trigger if not exists qm_search_issue_dates_update_after after update of pk_cross_issue_date, volume, issue, date, periodicity on cross_issue_date for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = old.issue and volume = old.volume union select pk_qm_idx from qm_idx where issue = new.issue and volume = new.volume); end;

create trigger if not exists qm_search_issue_dates_delete_before before delete on cross_issue_date for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = old.issue and volume = old.volume); end;

create trigger if not exists qm_search_issue_dates_delete_after after delete on cross_issue_date for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = old.issue and volume = old.volume); end;

create trigger if not exists qm_search_issue_dates_insert_before before insert on cross_issue_date for each row begin insert into qm_search(qm_search, rowid, title, author_name, category, notes, periodicity, date) select 'delete', pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = new.issue and volume = new.volume); end;

create trigger if not exists qm_search_issue_dates_insert_after after insert on cross_issue_date for each row begin insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) select pk_qm_idx, title, author_name, category, notes, periodicity, date from qm_search_source where pk_qm_idx in (select pk_qm_idx from qm_idx where issue = new.issue and volume = new.volume); end;

-- Spellings merged into the name kept (src/db/namevariants.cpp makes the same on a
-- database without them, at its first merge): the import and the query by author
-- find the kept name by a variant's name key; name_distinct holds the pairs the
-- user said are two names.
create table if not exists name_variants (pk_name_variants integer primary key, kind varchar(10) not null, variant varchar(60) not null, variant_key varchar(60) not null, cod_kept integer not null, notes varchar(255));

create unique index if not exists name_variants_key on name_variants (kind, variant_key);

create index if not exists name_variants_kept on name_variants (kind, cod_kept);

create table if not exists name_distinct (kind varchar(10) not null, cod_first integer not null, cod_second integer not null, primary key (kind, cod_first, cod_second));
-- The history of every change the program makes to the four tables above, one
-- row per operation (src/db/history.cpp makes the same on a database without it):
-- its row changes as a changeset of the engine's session extension, and which rows
-- each operation changed. "since" is when the history started in this file.
create table if not exists qm_history (id integer primary key, at text not null, user text, window text, summary text, rows integer not null, undone integer not null default 0, changes blob not null);

create table if not exists qm_history_rows (tbl integer not null, key integer not null, op integer not null, primary key (tbl, key, op)) without rowid;

create index if not exists qm_history_undone on qm_history (undone) where undone > 0;

create table if not exists qm_history_meta (name text primary key, value text);

insert or ignore into qm_history_meta (name, value) values ('since', datetime('now'));
