// The console's pure part under node's test runner: how answers, hostile ones among them, become
// what the page shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { errorText, sameOriginPath } from '../page/api.js';
import { auditSubject, fileStatus, formatBytes, formatTime, groupReports, reportedFile, shortDigest }
  from '../page/view.js';

const origin = 'https://exchange.example.org';

test('a picture is shown only from this origin', () => {
  const cases = [
    ['/v1/files/a.ozf/preview', '/v1/files/a.ozf/preview'],
    ['/v1/files/a.ozf/thumbnail?size=64', '/v1/files/a.ozf/thumbnail?size=64'],
    ['v1/files/a.ozf/preview', '/v1/files/a.ozf/preview'],
    [`${origin}/v1/x.png`, '/v1/x.png'],
    ['//elsewhere.example.net/x.png', null],
    ['https://elsewhere.example.net/x.png', null],
    ['http://exchange.example.org/x.png', null],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['', null],
    [42, null],
    [null, null],
    [`/${'a'.repeat(3000)}`, null],
  ];
  for (const [path, expected] of cases)
    assert.equal(sameOriginPath(path, origin), expected, String(path));
});

test('an error answer is told by its own text, else by its status', () => {
  const cases = [
    [403, { error: 'This account is suspended: spam uploads.' }, 'This account is suspended: spam uploads.'],
    [500, { error: '' }, 'The exchange answered 500.'],
    [502, null, 'The exchange answered 502.'],
    [400, { error: 7 }, 'The exchange answered 400.'],
    [400, { error: 'x'.repeat(10000) }, 'x'.repeat(500)],
  ];
  for (const [status, body, expected] of cases)
    assert.equal(errorText(status, body), expected, JSON.stringify(body)?.slice(0, 40));
});

test('a queue item names its file as an object or a name, else it is left out', () => {
  const file = { name: 'a.ozf', owner: 'dax', versions: [{ etag: '1' }] };
  const cases = [
    [{ id: 1, file }, { file, versions: file.versions }],
    [{ id: 1, file, versions: [] }, { file, versions: [] }],
    [{ id: 1, file: 'b.ozf' }, { file: { name: 'b.ozf' }, versions: null }],
    [{ id: 1, file: { owner: 'x' } }, null],
    [{ id: 1, file: '' }, null],
    [{ id: 1 }, null],
    [null, null],
    ['a.ozf', null],
  ];
  for (const [item, expected] of cases)
    assert.deepEqual(reportedFile(item), expected, JSON.stringify(item));
});

test('reports group by file in the order of each file\'s oldest report', () => {
  const queue = [
    { id: 3, file: { name: 'old.ozf' }, reason: 'stolen' },
    { id: 5, file: { name: 'new.ozf' }, reason: 'broken' },
    { id: 8, file: { name: 'old.ozf' }, reason: 'other' },
    { id: 9, file: 7, reason: 'other' },
  ];
  const groups = groupReports(queue);
  assert.deepEqual(groups.map((g) => [g.name, g.reports.map((r) => r.id)]),
                   [['old.ozf', [3, 8]], ['new.ozf', [5]]]);
  assert.deepEqual(groupReports([]), []);
});

test('the status shown is listed, hidden or nothing', () => {
  const cases = [
    [{ status: 'listed' }, 'listed'],
    [{ status: 'hidden' }, 'hidden'],
    [{ status: '<b>x</b>' }, ''],
    [{}, ''],
    [null, ''],
  ];
  for (const [file, expected] of cases) assert.equal(fileStatus(file), expected);
});

test('sizes, times and digests are shown short and bounded', () => {
  const sizes = [[0, '0 bytes'], [1023, '1023 bytes'], [1536, '1.5 KiB'], [10 * 1024, '10 KiB'],
                 [5 * 1024 ** 3, '5.0 GiB'], [-1, ''], [NaN, '']];
  for (const [n, expected] of sizes) assert.equal(formatBytes(n), expected, String(n));
  const times = [['2026-12-19T10:32:07.123Z', '2026-12-19 10:32 UTC'],
                 ['2026-13-45T99:99:99Z', '2026-13-45T99:99:99Z'],
                 ['yesterday', 'yesterday'], ['y'.repeat(200), 'y'.repeat(64)], [undefined, '']];
  for (const [text, expected] of times) assert.equal(formatTime(text), expected, String(text));
  const hex = 'ab'.repeat(32);
  const digests = [[`sha256:${hex}`, `sha256:${hex.slice(0, 12)}…`], ['md5:1', 'md5:1'], [5, '']];
  for (const [digest, expected] of digests) assert.equal(shortDigest(digest), expected);
});

test('an audit row names a report by its number, anything else by its name', () => {
  const cases = [
    [{ action: 'resolve_report', subject: '12' }, 'report 12'],
    [{ action: 'dismiss_report', subject: '3' }, 'report 3'],
    [{ action: 'hide_file', subject: '12' }, '12'],
    [{ action: 'report', subject: 'a.ozf' }, 'a.ozf'],
    [{ action: 'resolve_report', subject: 'a.ozf' }, 'a.ozf'],
    [{ action: 7, subject: null }, ''],
    [null, ''],
  ];
  for (const [entry, expected] of cases) assert.equal(auditSubject(entry), expected, JSON.stringify(entry));
});
