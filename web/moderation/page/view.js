// The console's pure part: how the exchange's answers become what the page shows. No DOM here,
// so that it runs under node's test runner as it is.

// The file a queue item reports, and its versions when the item carries them; null for an item
// that names no file.
export function reportedFile(item) {
  if (!item || typeof item !== 'object') return null;
  const file = item.file;
  let object = null;
  if (file && typeof file === 'object' && typeof file.name === 'string' && file.name !== '')
    object = file;
  else if (typeof file === 'string' && file !== '')
    object = { name: file };
  if (object === null) return null;
  const versions = Array.isArray(item.versions) ? item.versions
                 : Array.isArray(object.versions) ? object.versions : null;
  return { file: object, versions };
}

// The open reports grouped by file, each group in the order of its oldest report (the queue
// comes oldest first), its reports in the queue's order.
export function groupReports(reports) {
  const groups = new Map();
  for (const item of reports) {
    const reported = reportedFile(item);
    if (reported === null) continue;
    const name = reported.file.name;
    let group = groups.get(name);
    if (group === undefined) {
      group = { name, file: reported.file, versions: reported.versions, reports: [] };
      groups.set(name, group);
    }
    group.reports.push(item);
  }
  return [...groups.values()];
}

// 'listed' or 'hidden' as the file object says, or '' when it says neither.
export function fileStatus(file) {
  if (!file || typeof file !== 'object') return '';
  return file.status === 'listed' || file.status === 'hidden' ? file.status : '';
}

export function formatBytes(n) {
  if (!Number.isFinite(n) || n < 0) return '';
  if (n < 1024) return `${n} bytes`;
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

const pad = (n) => String(n).padStart(2, '0');

// A time the exchange gives (RFC 3339) as "2026-12-19 10:32 UTC"; any other text as it is.
export function formatTime(text) {
  if (typeof text !== 'string' || text === '') return '';
  if (!/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/.test(text)) return text.slice(0, 64);
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return text.slice(0, 64);
  return `${at.getUTCFullYear()}-${pad(at.getUTCMonth() + 1)}-${pad(at.getUTCDate())} ` +
         `${pad(at.getUTCHours())}:${pad(at.getUTCMinutes())} UTC`;
}

// What an audit row is about: a report's number as "report 12", a name as it is.
export function auditSubject(entry) {
  const subject = entry && typeof entry.subject === 'string' ? entry.subject : '';
  const action = entry && typeof entry.action === 'string' ? entry.action : '';
  return /_report$/.test(action) && /^\d+$/.test(subject) ? `report ${subject}` : subject;
}

// "sha256:0123456789ab…" for a digest's name; anything else as it is, bounded.
export function shortDigest(digest) {
  if (typeof digest !== 'string') return '';
  const match = /^(sha256:)([0-9a-f]{64})$/.exec(digest);
  return match ? `${match[1]}${match[2].slice(0, 12)}…` : digest.slice(0, 80);
}
