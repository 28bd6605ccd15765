// The exchange's API as the console uses it, on this page's own origin. The session's token
// lives in this object's memory only: a reload signs the moderator out.

const kTimeoutMs = 20000;
const kMaxAnswerBytes = 4 * 1024 * 1024;
const kMaxPictureBytes = 8 * 1024 * 1024;

// A refused or failed call: status is the HTTP status, 0 when the exchange was not reached.
export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}

// The text an error answer carries ({"error": "..."}), bounded, or one naming the status.
export function errorText(status, body) {
  if (body && typeof body === 'object' && typeof body.error === 'string' && body.error !== '')
    return body.error.slice(0, 500);
  return `The exchange answered ${status}.`;
}

// A path of this origin for a picture the exchange names, or null for anything else (another
// host, another scheme, not a text).
export function sameOriginPath(path, origin) {
  if (typeof path !== 'string' || path === '' || path.length > 2048) return null;
  let url;
  try {
    url = new URL(path, origin);
  } catch {
    return null;
  }
  if (url.origin !== origin) return null;
  return url.pathname + url.search;
}

export function encodeName(name) {
  return encodeURIComponent(String(name));
}

export class Exchange {
  constructor(origin = window.location.origin) {
    this.origin = origin;
    this.token = null;
    this.account = null;
    // Called once when an answer says the session is over (401 to a signed-in call).
    this.onSessionEnded = () => {};
  }

  signedIn() {
    return this.token !== null;
  }

  async signIn(name, password) {
    const body = await this.call('POST', '/v1/sessions', { name, password }, { signedIn: false });
    if (!body || typeof body.token !== 'string' || body.token === '')
      throw new ApiError(0, 'The exchange gave no session.');
    this.token = body.token;
    this.account = name;
  }

  // Ends the session here at once and tells the exchange; a failure there changes nothing here.
  async signOut() {
    const token = this.token;
    this.forget();
    if (token === null) return;
    try {
      await this.send('DELETE', '/v1/sessions/current', undefined, token);
    } catch {
      // The token is forgotten either way; the exchange ends it when it expires.
    }
  }

  forget() {
    this.token = null;
    this.account = null;
  }

  get(path) {
    return this.call('GET', path);
  }

  post(path, body) {
    return this.call('POST', path, body);
  }

  // One page of a list answer: its items under key, and the cursor of the next page (or null).
  async page(path, key, cursor, limit) {
    const query = new URLSearchParams(path.includes('?') ? path.slice(path.indexOf('?') + 1) : '');
    query.set('limit', String(limit));
    if (cursor) query.set('cursor', cursor);
    const base = path.includes('?') ? path.slice(0, path.indexOf('?')) : path;
    const body = await this.get(`${base}?${query}`);
    const items = body && Array.isArray(body[key]) ? body[key] : null;
    if (items === null) throw new ApiError(0, `The exchange's answer holds no list of ${key}.`);
    const next = typeof body.next === 'string' && body.next !== '' ? body.next : null;
    return { items, next };
  }

  // A picture of this origin as an object URL (the caller revokes it), or null when there is
  // none to show. Fetched with the session, since a hidden file's pictures need it.
  async picture(path) {
    const own = sameOriginPath(path, this.origin);
    if (own === null) return null;
    let response;
    try {
      response = await this.send('GET', own, undefined, this.token);
    } catch {
      return null;
    }
    if (!response.ok) return null;
    const type = response.headers.get('Content-Type') || '';
    const length = Number(response.headers.get('Content-Length') || '0');
    if (!type.startsWith('image/') || length > kMaxPictureBytes) return null;
    const blob = await response.blob().catch(() => null);
    if (blob === null || blob.size === 0 || blob.size > kMaxPictureBytes) return null;
    return URL.createObjectURL(blob);
  }

  async call(method, path, body, { signedIn = true } = {}) {
    if (signedIn && this.token === null) throw new ApiError(401, 'Sign in first.');
    const response = await this.send(method, path, body, signedIn ? this.token : null);
    const parsed = await readJson(response);
    if (response.ok) return parsed;
    if (response.status === 401 && signedIn) {
      this.forget();
      this.onSessionEnded();
    }
    throw new ApiError(response.status, errorText(response.status, parsed));
  }

  async send(method, path, body, token) {
    const headers = { Accept: 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    const init = { method, headers, credentials: 'omit', cache: 'no-store', redirect: 'error' };
    if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    // The whole answer, its body included, must come within the time.
    init.signal = AbortSignal.timeout(kTimeoutMs);
    try {
      return await fetch(new URL(path, this.origin), init);
    } catch (error) {
      const late = error && (error.name === 'TimeoutError' || error.name === 'AbortError');
      throw new ApiError(0, late ? 'The exchange did not answer in time.'
                                 : 'The exchange could not be reached.');
    }
  }
}

// The JSON object of an answer, or null when it has none; an answer past the bound is refused.
async function readJson(response) {
  const length = Number(response.headers.get('Content-Length') || '0');
  if (length > kMaxAnswerBytes) throw new ApiError(response.status, 'The exchange answered too much.');
  let text;
  try {
    text = await response.text();
  } catch {
    throw new ApiError(0, 'The exchange\'s answer broke off.');
  }
  if (text.length > kMaxAnswerBytes) throw new ApiError(response.status, 'The exchange answered too much.');
  if (text === '') return null;
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === 'object' ? value : null;
  } catch {
    return null;
  }
}
