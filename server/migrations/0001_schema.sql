-- Accounts, sign-in sessions, stored archives (blobs) and files with their versions.
-- Names are compared by their folded form (ASCII letters in lower case), ordered by its bytes.

CREATE TABLE accounts (
    id            bigserial PRIMARY KEY,
    name          text NOT NULL,
    folded        text COLLATE "C" NOT NULL UNIQUE,
    password_hash text NOT NULL,  -- argon2id string; the password itself is kept nowhere
    created       timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sessions (
    token_hash bytea PRIMARY KEY,  -- SHA-256 of the token; the token itself is kept nowhere
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    expires    timestamptz NOT NULL
);
CREATE INDEX sessions_expires ON sessions (expires);

-- One row per stored archive; its bytes are the file <blob dir>/<2 hex>/<64 hex>.
CREATE TABLE blobs (
    digest  text COLLATE "C" PRIMARY KEY,  -- SHA-256, 64 lower-case hex digits
    size    bigint NOT NULL,
    created timestamptz NOT NULL DEFAULT now()
);

-- Who uploaded which archive, last when: the quota and the 24 hours of an unnamed archive.
CREATE TABLE blob_uploads (
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    digest     text COLLATE "C" NOT NULL REFERENCES blobs (digest) ON DELETE CASCADE,
    uploaded   timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, digest)
);
CREATE INDEX blob_uploads_digest ON blob_uploads (digest);

CREATE TABLE files (
    id          bigserial PRIMARY KEY,
    folded      text COLLATE "C" NOT NULL UNIQUE,
    name        text NOT NULL,  -- as first stored
    owner_id    bigint NOT NULL REFERENCES accounts (id),
    downloads   bigint NOT NULL DEFAULT 0,
    -- the current version, copied here for lists
    version_id  bigint,
    etag        text,
    digest      text COLLATE "C",
    size        bigint,
    kind        text,
    kind_folded text COLLATE "C",
    author      text,
    description text,
    updated     timestamptz
);
CREATE INDEX files_kind ON files (kind_folded, folded);

CREATE TABLE file_versions (
    id          bigserial PRIMARY KEY,
    file_id     bigint NOT NULL REFERENCES files (id),
    etag        text NOT NULL UNIQUE,
    digest      text COLLATE "C" NOT NULL REFERENCES blobs (digest),
    size        bigint NOT NULL,
    record      bytea NOT NULL,  -- the raw form as stored ("Orig" and "FileName" set)
    kind        text NOT NULL,
    author      text NOT NULL,
    description text NOT NULL,
    created     timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX file_versions_file ON file_versions (file_id, id DESC);
CREATE INDEX file_versions_digest ON file_versions (digest);
