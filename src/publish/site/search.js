// The site's search: words folded as the program folds them (compatibility
// decomposition, marks dropped, case folded); every word must match the title,
// author, category or year, the last one also as the start of a word; titles
// first. The word lists and the rows come in small script files loaded on
// demand: a page opened from a folder may load scripts but not fetch files.
(function () {
  'use strict';
  var meta = window.qmMeta;
  var PAGE = 25;
  var DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_';
  var digitValue = new Int8Array(128).fill(-1);
  for (var d = 0; d < DIGITS.length; d++) digitValue[DIGITS.charCodeAt(d)] = d;

  var known = {};
  meta.shards.forEach(function (k) { known[k] = true; });
  var shards = {}, chunks = {}, names = {}, waiting = {}, decoded = {};
  var hit = new Int32Array(meta.articles), inTitle = new Int32Array(meta.articles);
  var generation = 0, current = null;
  var box, status, results;

  function fold(s) {
    for (var round = 0; round < 2; round++)
      s = s.normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase().replace(/\u00df/g, 'ss').replace(/\u03c2/g, '\u03c3');
    return s;
  }
  function wordsOf(s) { return fold(s).match(/[\p{L}\p{N}]+/gu) || []; }
  function safeName(s) {
    var out = '';
    for (var ch of s) {
      var c = ch.codePointAt(0);
      out += (c >= 48 && c <= 57) || (c >= 97 && c <= 122) ? ch : '_' + c.toString(16);
    }
    return out;
  }
  function shardKey(w) { return safeName(Array.from(w).slice(0, 2).join('')); }
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ','); }
  function count(n) { return grouped(n) + (n === 1 ? ' article' : ' articles'); }

  // Loads a script file once; every caller's done runs when it is there.
  function need(src, store, key, done, fail) {
    if (store[key]) { done(); return; }
    var id = src;
    if (waiting[id]) { waiting[id].push(done); return; }
    waiting[id] = [done];
    var s = document.createElement('script');
    s.src = src;
    s.onerror = function () { delete waiting[id]; fail(src); };
    document.head.appendChild(s);
  }
  function arrived(id) {
    var callbacks = waiting[id] || [];
    delete waiting[id];
    callbacks.forEach(function (f) { f(); });
  }
  window.qmWords = function (key, words) { shards[key] = words; arrived('search/w/' + key + '.js'); };
  // A file of rows comes as lists per column; each row is made
  // [issue, page, part, title, author, category] here.
  window.qmRows = function (n, issues, pages, titles, authors, categories, parts) {
    var rows = [], i = 0;
    issues.forEach(function (issue, k) {
      for (var end = i + issue[5]; i < end; i++)
        rows.push([k, pages[i], parts ? parts[i] : 0, titles[i], authors[i], categories[i]]);
    });
    chunks[n] = { issues: issues, rows: rows };
    arrived('search/r/' + n + '.js');
  };
  window.qmAuthors = function (n, list) { names[n] = list; arrived('search/a/' + n + '.js'); };

  function decode(s) {
    var out = [], acc = 0, last = -1;
    for (var i = 0; i < s.length; i++) {
      var v = digitValue[s.charCodeAt(i)];
      acc = acc * 32 + (v & 31);
      if (v < 32) { last += acc + 1; out.push(last); acc = 0; }
    }
    return out;
  }
  function postings(key, word) {
    var id = key + '\u0000' + word;
    if (!decoded[id]) {
      var parts = shards[key][word].split('~');
      decoded[id] = [decode(parts[0]), decode(parts[1])];
    }
    return decoded[id];
  }

  function failed(src) {
    status.textContent = 'The search could not read its file ' + src + '. Publish the site again.';
    results.textContent = '';
  }

  function search(text) {
    var gen = ++generation;
    var words = wordsOf(text).filter(function (w, i, all) { return all.indexOf(w) === i; }).slice(0, 30);
    if (!words.length) {
      current = null;
      status.textContent = '';
      results.textContent = '';
      delete results.dataset.query;
      return;
    }
    var keys = words.map(shardKey);
    var left = keys.length;
    keys.forEach(function (key) {
      var ready = function () { if (--left === 0 && gen === generation) match(gen, text, words, keys); };
      if (!known[key]) { shards[key] = shards[key] || {}; ready(); return; }
      need('search/w/' + key + '.js', shards, key, ready, failed);
    });
  }

  function match(gen, text, words, keys) {
    hit.fill(0);
    inTitle.fill(0);
    var full = 0;
    words.forEach(function (w, i) {
      var bit = 1 << i, shard = shards[keys[i]];
      full |= bit;
      // The last word is also the start of longer words, from two letters on.
      var prefix = i === words.length - 1 && Array.from(w).length > 1;
      var found = prefix ? Object.keys(shard).filter(function (k) { return k.lastIndexOf(w, 0) === 0; })
                         : (Object.prototype.hasOwnProperty.call(shard, w) ? [w] : []);
      found.forEach(function (k) {
        var p = postings(keys[i], k), j;
        for (j = 0; j < p[0].length; j++) { hit[p[0][j]] |= bit; inTitle[p[0][j]] |= bit; }
        for (j = 0; j < p[1].length; j++) hit[p[1][j]] |= bit;
      });
    });
    // Ranked by the words found in the title, then in the index's order.
    var byRank = [];
    for (var r = 0; r <= words.length; r++) byRank.push([]);
    for (var a = 0; a < hit.length; a++) {
      if (hit[a] !== full) continue;
      var t = inTitle[a], n = 0;
      while (t) { n += t & 1; t >>>= 1; }
      byRank[words.length - n].push(a);
    }
    current = { gen: gen, text: text, list: [].concat.apply([], byRank), shown: 0 };
    showMore();
  }

  function showMore() {
    var c = current, upTo = Math.min(c.list.length, c.shown + PAGE);
    var wanted = {};
    for (var i = c.shown; i < upTo; i++) wanted[Math.floor(c.list[i] / meta.chunk)] = true;
    // The rows first, then the files of their authors' names.
    whenLoaded('search/r/', chunks, Object.keys(wanted), function () {
      if (c !== current) return;
      var authors = {};
      for (var i = c.shown; i < upTo; i++) {
        var author = rowOf(c.list[i])[4];
        if (author >= 0) authors[Math.floor(author / meta.authorChunk)] = true;
      }
      whenLoaded('search/a/', names, Object.keys(authors), function () { if (c === current) render(c, upTo); });
    });
  }
  function whenLoaded(folder, store, ns, done) {
    var left = ns.length;
    if (!left) { done(); return; }
    ns.forEach(function (n) { need(folder + n + '.js', store, n, function () { if (--left === 0) done(); }, failed); });
  }
  function rowOf(a) { return chunks[Math.floor(a / meta.chunk)].rows[a % meta.chunk]; }
  function authorOf(n) { return names[Math.floor(n / meta.authorChunk)][n % meta.authorChunk]; }

  function el(name, text, parent) {
    var e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }
  function linkTo(href, text, parent) {
    var a = el('a', text, parent);
    a.href = href;
    return a;
  }

  function render(c, upTo) {
    var total = c.list.length;
    status.textContent = total ? count(total) + ' found' : 'No article has every word of \u201c' + c.text.trim() + '\u201d.';
    var table = results.querySelector('table');
    if (c.shown === 0) {
      results.textContent = '';
      if (!total) { results.dataset.query = c.text; return; }
      table = el('table', undefined, results);
      var head = el('tr', undefined, el('thead', undefined, table));
      ['Volume', 'Issue', 'Page', 'Year', 'Author', 'Title', 'Category'].forEach(function (h) {
        el('th', h, head).scope = 'col';
      });
      el('tbody', undefined, table);
    }
    var body = table.tBodies[0], firstNew = c.shown;
    for (var i = c.shown; i < upTo; i++) {
      var a = c.list[i], chunk = chunks[Math.floor(a / meta.chunk)], row = chunk.rows[a % meta.chunk];
      var issue = chunk.issues[row[0]], tr = el('tr', undefined, body);
      el('td', issue[1], tr);
      el('td', issue[2], tr);
      el('td', String(row[1] || '') + (row[2] ? ' (part ' + row[2] + ')' : ''), tr);
      el('td', issue[3], tr);
      var author = el('td', undefined, tr);
      if (row[4] >= 0) linkTo('author/' + authorOf(row[4])[1], authorOf(row[4])[0], author);
      linkTo('issue/' + issue[0] + '#a' + (a - issue[4] + 1), row[3] || '(no title)', el('td', undefined, tr));
      var cat = el('td', undefined, tr);
      if (row[5] >= 0) linkTo('category/' + meta.categories[row[5]][1], meta.categories[row[5]][0], cat);
    }
    c.shown = upTo;
    var more = document.getElementById('more');
    if (more) more.remove();
    if (upTo < total) {
      more = el('button', 'Show more (' + grouped(total - upTo) + ' left)', results);
      more.id = 'more';
      more.type = 'button';
      more.addEventListener('click', showMore);
    }
    // After "Show more", the keyboard goes on from the first row added.
    if (firstNew > 0 && body.rows[firstNew]) body.rows[firstNew].querySelector('td:nth-child(6) a').focus();
    results.dataset.query = c.text;
  }

  function start() {
    box = document.getElementById('q');
    status = document.getElementById('status');
    results = document.getElementById('results');
    var form = document.getElementById('search');
    var run = function () {
      var q = box.value;
      // The query in the address: the back button and a saved link find it again.
      history.replaceState(null, '', q.trim() ? '#q=' + encodeURIComponent(q) : location.pathname);
      search(q);
    };
    box.addEventListener('input', run);
    form.addEventListener('submit', function (e) { e.preventDefault(); run(); });
    if (location.hash.lastIndexOf('#q=', 0) === 0) {
      try { box.value = decodeURIComponent(location.hash.slice(3)); } catch (e) { box.value = ''; }
      search(box.value);
    }
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
