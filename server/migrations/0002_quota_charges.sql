-- What counts against each account's quota, kept as it changes instead of summed on every
-- upload: one row per archive an account uploaded or names by a file it owns, and their sum.

CREATE TABLE quota_charges (
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    digest     text COLLATE "C" NOT NULL REFERENCES blobs (digest) ON DELETE CASCADE,
    size       bigint NOT NULL,
    PRIMARY KEY (account_id, digest)
);
CREATE INDEX quota_charges_digest ON quota_charges (digest);

ALTER TABLE accounts ADD COLUMN quota_used bigint NOT NULL DEFAULT 0;

INSERT INTO quota_charges (account_id, digest, size)
SELECT c.account_id, c.digest, b.size
FROM (SELECT account_id, digest FROM blob_uploads
      UNION SELECT f.owner_id, v.digest FROM file_versions v JOIN files f ON f.id = v.file_id) c
JOIN blobs b ON b.digest = c.digest;

UPDATE accounts a SET quota_used = coalesce(
    (SELECT sum(size) FROM quota_charges q WHERE q.account_id = a.id), 0);
