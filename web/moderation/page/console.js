// The moderation console: signs in with the exchange's own sign-in, shows the open reports by
// file with each file's picture, reports and versions, takes the moderators' actions, and pages
// through the audit trail. Whatever the exchange sends is put in the page as text, never as
// markup.
import { ApiError, Exchange, encodeName } from './api.js';
import { auditSubject, fileStatus, formatBytes, formatTime, groupReports, shortDigest }
  from './view.js';

const kQueuePage = 50;
const kAuditPage = 50;
const kNotModerator = 'This account is not a moderator.';

const exchange = new Exchange();
const $ = (id) => document.getElementById(id);

// What the console shows; reset whenever the session ends.
const state = {
  reports: [],         // the open reports fetched so far, oldest first
  queueNext: null,     // the queue's next cursor
  selected: null,      // the name of the file shown
  shown: null,         // { file, versions } of that file
  fresh: new Map(),    // file objects read since the queue was, by name
  auditNext: null,
  pictures: new Map(), // picture path -> promise of its object URL (or null), kept till reset
};

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (className) node.className = className;
  return node;
}

function say(id, text, kind = '') {
  const node = $(id);
  node.textContent = text;
  node.dataset.kind = kind;
}

function problem(error) {
  return error instanceof ApiError ? error.message : 'Something went wrong in the page.';
}

function forgetPictures() {
  for (const url of state.pictures.values()) url.then((u) => u && URL.revokeObjectURL(u));
  state.pictures.clear();
}

// Shows one of the three views: 'sign-in', 'not-moderator' or 'console'.
function show(view) {
  $('sign-in-view').hidden = view !== 'sign-in';
  $('not-moderator-view').hidden = view !== 'not-moderator';
  $('console-view').hidden = view !== 'console';
  $('who').hidden = view === 'sign-in';
  $('who-name').textContent = exchange.account || '';
}

function reset() {
  forgetPictures();
  state.reports = [];
  state.queueNext = null;
  state.selected = null;
  state.shown = null;
  state.fresh.clear();
  state.auditNext = null;
  $('queue-list').replaceChildren();
  $('audit-rows').replaceChildren();
  $('file-view').hidden = true;
  $('file-none').hidden = false;
  say('console-message', '');
  selectTab('queue');
}

// ---- signing in and out

async function signIn(event) {
  event.preventDefault();
  const form = event.currentTarget;
  const name = form.elements.name.value.trim();
  const password = form.elements.password.value;
  if (name === '' || password === '') {
    say('sign-in-message', 'Give your account name and password.', 'error');
    return;
  }
  $('sign-in-button').disabled = true;
  say('sign-in-message', 'Signing in…');
  try {
    await exchange.signIn(name, password);
    form.elements.password.value = '';
    say('sign-in-message', '');
    await openConsole();
  } catch (error) {
    say('sign-in-message', problem(error), 'error');
  } finally {
    $('sign-in-button').disabled = false;
  }
}

async function signOut() {
  await exchange.signOut();
  reset();
  show('sign-in');
  say('sign-in-message', 'Signed out.');
  $('sign-in-name').focus();
}

function sessionEnded() {
  reset();
  show('sign-in');
  say('sign-in-message', 'Your session has ended; sign in again.', 'error');
}

// The queue's first page decides what the account sees: a 403 means it moderates nothing.
async function openConsole() {
  reset();
  try {
    const page = await queuePage(null);
    show('console');
    takeQueuePage(page);
  } catch (error) {
    if (error instanceof ApiError && error.status === 403) {
      show('not-moderator');
      $('not-moderator-text').textContent = kNotModerator;
      return;
    }
    if (!exchange.signedIn()) return;
    show('console');
    say('console-message', problem(error), 'error');
  }
}

// ---- the queue

function queuePage(cursor) {
  return exchange.page('/v1/moderation/reports?state=open', 'reports', cursor, kQueuePage);
}

function takeQueuePage({ items, next }) {
  const known = new Set(state.reports.map((r) => String(r.id)));
  for (const item of items) {
    if (item && typeof item === 'object' && !known.has(String(item.id))) state.reports.push(item);
  }
  state.queueNext = next;
  drawQueue();
}

async function moreReports() {
  if (state.queueNext === null) return;
  try {
    takeQueuePage(await queuePage(state.queueNext));
  } catch (error) {
    say('console-message', problem(error), 'error');
  }
}

async function refresh() {
  const selected = state.selected;
  reset();
  try {
    takeQueuePage(await queuePage(null));
    if (selected !== null) await openFile(selected);
  } catch (error) {
    say('console-message', problem(error), 'error');
  }
}

function drawQueue() {
  const groups = groupReports(state.reports);
  const list = $('queue-list');
  list.replaceChildren();
  for (const group of groups) {
    const item = element('li');
    const button = element('button', null, 'queue-entry');
    button.type = 'button';
    button.dataset.file = group.name;
    if (group.name === state.selected) button.setAttribute('aria-current', 'true');
    const file = state.fresh.get(group.name) || group.file;
    const thumb = element('span', null, 'thumb');
    thumb.append(pictureOrNone(file.thumbnail || file.preview));
    const words = element('span', null, 'entry-words');
    words.append(element('span', group.name, 'entry-name'));
    const count = group.reports.length;
    const reasons = [...new Set(group.reports.map((r) => String(r.reason)))].join(', ');
    words.append(element('span', `${count} ${count === 1 ? 'report' : 'reports'}: ${reasons}`,
                         'entry-reasons'));
    words.append(element('span', `since ${formatTime(group.reports[0].created)}`, 'entry-time'));
    const status = fileStatus(file);
    if (status === 'hidden') words.append(element('span', 'hidden', 'status small hidden'));
    button.append(thumb, words);
    button.addEventListener('click', () => openFile(group.name));
    item.append(button);
    list.append(item);
  }
  const files = groups.length;
  $('queue-count').textContent = files === 0 ? '' :
    `${state.reports.length} open ${state.reports.length === 1 ? 'report' : 'reports'} on ` +
    `${files} ${files === 1 ? 'file' : 'files'}${state.queueNext ? ' so far' : ''}`;
  $('queue-empty').hidden = files !== 0;
  $('queue-more').hidden = state.queueNext === null;
}

// An <img> of a picture the exchange names, or the words "No picture".
function pictureOrNone(path) {
  const none = element('span', 'No picture', 'no-picture');
  if (!path) return none;
  const image = element('img');
  image.alt = '';
  image.hidden = true;
  const holder = element('span', null, 'picture-holder');
  holder.append(image, none);
  loadPicture(path, image, none);
  return holder;
}

// Each picture is fetched once until the queue is read again.
async function loadPicture(path, image, none) {
  if (!state.pictures.has(path)) state.pictures.set(path, exchange.picture(path));
  const url = await state.pictures.get(path);
  if (url === null || !image.isConnected) return;
  image.addEventListener('load', () => {
    image.hidden = false;
    none.hidden = true;
  }, { once: true });
  image.src = url;
}

// ---- one file

async function openFile(name) {
  state.selected = name;
  const group = groupReports(state.reports).find((g) => g.name === name);
  let file = group ? group.file : { name };
  let versions = group ? group.versions : null;
  // The report carries the file as it was when the queue was read; ask again for the latest.
  try {
    file = await exchange.get(`/v1/files/${encodeName(name)}`);
    const answer = await exchange.get(`/v1/files/${encodeName(name)}/versions`);
    versions = answer && Array.isArray(answer.versions) ? answer.versions : versions;
  } catch (error) {
    if (!exchange.signedIn()) return;
    say('console-message', `${name}: ${problem(error)}`, 'error');
  }
  if (state.selected !== name) return;
  state.fresh.set(name, file);
  state.shown = { file, versions };
  drawFile(group ? group.reports : []);
  drawQueue();
}

function drawFile(reports) {
  const { file, versions } = state.shown;
  $('file-none').hidden = true;
  $('file-view').hidden = false;
  $('file-name').textContent = file.name;
  const status = fileStatus(file);
  const badge = $('file-status');
  badge.textContent = status || '';
  badge.className = `status ${status || ''}`;
  const reason = $('file-status-reason');
  reason.hidden = status !== 'hidden' || typeof file.status_reason !== 'string';
  reason.textContent = reason.hidden ? '' : `Hidden: ${file.status_reason}`;

  const image = $('file-picture');
  const none = $('file-no-picture');
  image.hidden = true;
  image.removeAttribute('src');
  none.hidden = false;
  const path = file.preview || file.thumbnail;
  if (path) loadPicture(path, image, none);

  const facts = $('file-facts');
  facts.replaceChildren();
  const rows = [
    ['Kind', file.kind],
    ['Author', file.author],
    ['Owner', file.owner],
    ['Size', typeof file.size === 'number' ? formatBytes(file.size) : null],
    ['Updated', file.updated ? formatTime(file.updated) : null],
    ['Downloads', file.downloads],
  ];
  for (const [label, value] of rows) {
    if (value === undefined || value === null || value === '') continue;
    facts.append(element('dt', label), element('dd', value));
  }
  $('file-description').textContent = typeof file.description === 'string' ? file.description : '';
  $('owner-name').textContent = file.owner || 'unknown';
  $('account-action').hidden = typeof file.owner !== 'string' || file.owner === '';
  drawActions();

  const list = $('file-reports');
  list.replaceChildren();
  for (const report of reports) list.append(reportItem(report));
  $('file-reports-empty').hidden = reports.length !== 0;

  const body = $('file-versions');
  body.replaceChildren();
  const all = Array.isArray(versions) ? versions : [];
  for (const v of all) {
    const row = element('tr');
    const digest = element('td', shortDigest(v.digest), 'mono');
    if (typeof v.digest === 'string') digest.title = v.digest;
    row.append(element('td', formatTime(v.updated)),
               element('td', typeof v.size === 'number' ? formatBytes(v.size) : ''), digest);
    body.append(row);
  }
  $('file-versions-empty').hidden = all.length !== 0;
}

// Hide is offered for a listed file, Restore for a hidden one; the account's state is not
// known here, so both of its actions are offered.
function drawActions() {
  const hidden = state.shown !== null && fileStatus(state.shown.file) === 'hidden';
  for (const button of $('file-action').querySelectorAll('button'))
    button.disabled = (button.value === 'hide') === hidden;
  for (const button of $('account-action').querySelectorAll('button')) button.disabled = false;
}

function reportItem(report) {
  const item = element('li', null, 'report');
  const head = element('div', null, 'report-head');
  head.append(element('span', report.reason, 'reason'),
              element('span', `by ${report.reporter}`, 'reporter'),
              element('span', formatTime(report.created), 'when'));
  const text = element('p', report.text, 'report-text');
  const buttons = element('div', null, 'buttons');
  for (const [action, label] of [['dismiss', 'Dismiss'], ['resolve', 'Resolve']]) {
    const button = element('button', label, action === 'dismiss' ? 'quiet' : '');
    button.type = 'button';
    button.dataset.report = String(report.id);
    button.dataset.action = action;
    button.addEventListener('click', () => actOnReport(report, action, buttons));
    buttons.append(button);
  }
  item.append(head, text, buttons);
  return item;
}

// ---- actions

async function actOnReport(report, action, buttons) {
  for (const b of buttons.querySelectorAll('button')) b.disabled = true;
  try {
    await exchange.post(`/v1/moderation/reports/${encodeName(report.id)}`, { action });
    state.reports = state.reports.filter((r) => String(r.id) !== String(report.id));
    const left = groupReports(state.reports).find((g) => g.name === state.selected);
    drawQueue();
    if (state.shown) drawFile(left ? left.reports : []);
    say('console-message',
        `The report by ${report.reporter} is ${action === 'dismiss' ? 'dismissed' : 'resolved'}.`,
        'done');
  } catch (error) {
    for (const b of buttons.querySelectorAll('button')) b.disabled = false;
    say('console-message', problem(error), 'error');
  }
}

async function actOn(event, kind) {
  event.preventDefault();
  if (!state.shown) return;
  const form = event.currentTarget;
  const action = event.submitter ? event.submitter.value : '';
  const reason = form.elements.reason.value.trim();
  if (reason === '' && (action === 'hide' || action === 'suspend')) {
    say('console-message', 'Give a reason first: it goes on record, and the owner sees it.',
        'error');
    form.elements.reason.focus();
    return;
  }
  const file = state.shown.file;
  const subject = kind === 'file' ? file.name : file.owner;
  const path = kind === 'file' ? `/v1/moderation/files/${encodeName(subject)}`
                               : `/v1/moderation/accounts/${encodeName(subject)}`;
  for (const b of form.querySelectorAll('button')) b.disabled = true;
  try {
    await exchange.post(path, { action, reason });
    form.elements.reason.value = '';
    const done = { hide: 'is hidden', restore: 'is restored', suspend: 'is suspended' }[action];
    say('console-message', `${subject} ${done}.`, 'done');
    await openFile(file.name);
  } catch (error) {
    say('console-message', `${subject}: ${problem(error)}`, 'error');
  } finally {
    drawActions();
  }
}

// ---- the audit trail

function selectTab(tab) {
  say('console-message', '');
  $('tab-queue').setAttribute('aria-selected', String(tab === 'queue'));
  $('tab-audit').setAttribute('aria-selected', String(tab === 'audit'));
  $('queue-view').hidden = tab !== 'queue';
  $('audit-view').hidden = tab !== 'audit';
}

async function openAudit() {
  selectTab('audit');
  $('audit-rows').replaceChildren();
  state.auditNext = null;
  await auditPage(null);
}

async function auditPage(cursor) {
  try {
    const { items, next } = await exchange.page('/v1/moderation/audit', 'audit', cursor, kAuditPage);
    const body = $('audit-rows');
    for (const entry of items) {
      if (!entry || typeof entry !== 'object') continue;
      const row = element('tr');
      row.dataset.action = String(entry.action);
      row.append(element('td', formatTime(entry.at)), element('td', entry.actor),
                 element('td', entry.action, 'mono'), element('td', auditSubject(entry)),
                 element('td', entry.reason));
      body.append(row);
    }
    state.auditNext = next;
    $('audit-empty').hidden = body.children.length !== 0;
    $('audit-more').hidden = next === null;
  } catch (error) {
    say('console-message', problem(error), 'error');
  }
}

// ---- wiring

function start() {
  exchange.onSessionEnded = sessionEnded;
  $('sign-in-form').addEventListener('submit', signIn);
  $('sign-out').addEventListener('click', signOut);
  $('queue-more').addEventListener('click', moreReports);
  $('refresh').addEventListener('click', () =>
    $('audit-view').hidden ? refresh() : openAudit());
  $('tab-queue').addEventListener('click', () => selectTab('queue'));
  $('tab-audit').addEventListener('click', openAudit);
  $('audit-more').addEventListener('click', () => auditPage(state.auditNext));
  $('file-action').addEventListener('submit', (event) => actOn(event, 'file'));
  $('account-action').addEventListener('submit', (event) => actOn(event, 'account'));
  show('sign-in');
  $('sign-in-name').focus();
}

start();
