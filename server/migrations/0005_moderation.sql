-- Trust and safety: the roles of accounts, suspended accounts, hidden files, reports of files and
-- the audit of everything done about them.

-- 'member' (every account), 'moderator' or 'administrator'; given only on the server's machine.
ALTER TABLE accounts ADD COLUMN role text NOT NULL DEFAULT 'member'
    CHECK (role IN ('member', 'moderator', 'administrator'));
-- The moderator's reason while the account is suspended; NULL while it is not.
ALTER TABLE accounts ADD COLUMN suspended_reason text;

-- The moderator's reason while the file is hidden; NULL while it is listed. A file is listed
-- when neither it is hidden nor its owner suspended.
ALTER TABLE files ADD COLUMN hidden_reason text;

CREATE TABLE reports (
    id          bigserial PRIMARY KEY,
    file_id     bigint NOT NULL REFERENCES files (id),
    reporter_id bigint NOT NULL REFERENCES accounts (id),
    reason      text NOT NULL
        CHECK (reason IN ('offensive', 'stolen', 'broken', 'malicious', 'other')),
    text        text NOT NULL,
    state       text NOT NULL DEFAULT 'open' CHECK (state IN ('open', 'dismissed', 'resolved')),
    created     timestamptz NOT NULL DEFAULT now()
);
-- One open report per account and file.
CREATE UNIQUE INDEX reports_open_per_reporter ON reports (file_id, reporter_id)
    WHERE state = 'open';
-- An account's reports of the last hour.
CREATE INDEX reports_reporter_created ON reports (reporter_id, created);
CREATE INDEX reports_state ON reports (state, id);

-- Every report, moderator's action and role change, as it happened; never changed or deleted.
CREATE TABLE audit (
    id      bigserial PRIMARY KEY,
    at      timestamptz NOT NULL DEFAULT now(),
    actor   text NOT NULL,  -- the account's name, or "machine:<user>" for the admin command
    action  text NOT NULL,
    subject text NOT NULL,  -- the file's or account's name, or the report's number
    reason  text NOT NULL
);

CREATE FUNCTION audit_is_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the audit is append-only';
END
$$;
CREATE TRIGGER audit_no_change BEFORE UPDATE OR DELETE ON audit
    FOR EACH ROW EXECUTE FUNCTION audit_is_append_only();
CREATE TRIGGER audit_no_truncate BEFORE TRUNCATE ON audit
    FOR EACH STATEMENT EXECUTE FUNCTION audit_is_append_only();
