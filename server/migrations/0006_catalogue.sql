-- The catalogue: pictures made from each archive, every order of a list with its index, an
-- indexed search, ratings and what each version records.

CREATE EXTENSION IF NOT EXISTS pg_trgm;

-- A picture's bytes are the file <blob dir>/pictures/<2 hex>/<64 hex>, named by their SHA-256.
CREATE TABLE pictures (
    digest     text COLLATE "C" PRIMARY KEY,
    media_type text NOT NULL,
    size       bigint NOT NULL,
    width      integer NOT NULL,
    height     integer NOT NULL,
    created    timestamptz NOT NULL DEFAULT now()
);

-- The pictures made from an archive; a row with no pictures tells that the archive has none that
-- could be shown, so that it is not tried again.
CREATE TABLE archive_pictures (
    archive   text COLLATE "C" PRIMARY KEY REFERENCES blobs (digest) ON DELETE CASCADE,
    preview   text COLLATE "C" REFERENCES pictures (digest),
    thumbnail text COLLATE "C" REFERENCES pictures (digest),
    made      timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX archive_pictures_preview ON archive_pictures (preview);
CREATE INDEX archive_pictures_thumbnail ON archive_pictures (thumbnail);

-- A time as microseconds since 1970: the same whatever the session's time zone.
CREATE FUNCTION epoch_us(t timestamptz) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT (extract(epoch FROM t) * 1000000)::bigint $$;

-- The lower bound of the 95 % Wilson interval of the ratings' share of stars (1 to 5 given as 0
-- to 1), on the ratings' scale; 0 for a file without ratings.
CREATE FUNCTION wilson_score(total bigint, n bigint) RETURNS double precision LANGUAGE sql
IMMUTABLE STRICT PARALLEL SAFE
AS $$
    SELECT CASE WHEN n <= 0 THEN 0::double precision ELSE
        1 + 4 * ((p + z * z / (2 * n) - z * sqrt((p * (1 - p) + z * z / (4 * n)) / n))
                 / (1 + z * z / n)) END
    FROM (SELECT (total::double precision / greatest(n, 1) - 1) / 4 AS p,
                 1.959963984540054::double precision AS z) c
$$;

CREATE TABLE ratings (
    file_id    bigint NOT NULL REFERENCES files (id),
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    value      smallint NOT NULL CHECK (value BETWEEN 1 AND 5),
    rated      timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (file_id, account_id)
);

ALTER TABLE files
    ADD COLUMN created timestamptz NOT NULL DEFAULT now(),
    ADD COLUMN rating_sum bigint NOT NULL DEFAULT 0,
    ADD COLUMN rating_count bigint NOT NULL DEFAULT 0,
    ADD COLUMN score double precision GENERATED ALWAYS AS (wilson_score(rating_sum, rating_count))
        STORED,
    -- what a search looks in: name, author, description and uploader, in lower case, one per line
    ADD COLUMN search text;

UPDATE files f SET created = coalesce(
    (SELECT min(v.created) FROM file_versions v WHERE v.file_id = f.id), f.updated, now());

CREATE FUNCTION files_search() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.search := lower(NEW.name) || E'\n' || lower(coalesce(NEW.author, '')) || E'\n' ||
                  lower(coalesce(NEW.description, '')) || E'\n' ||
                  lower(coalesce((SELECT a.name FROM accounts a WHERE a.id = NEW.owner_id), ''));
    RETURN NEW;
END $$;
CREATE TRIGGER files_search BEFORE INSERT OR UPDATE OF name, author, description, owner_id
    ON files FOR EACH ROW EXECUTE FUNCTION files_search();
UPDATE files SET name = name;

CREATE INDEX files_search_trgm ON files USING gin (search gin_trgm_ops);

-- One index for each order of a list, ascending and descending, ties in name order.
CREATE INDEX files_downloads_asc ON files (downloads, folded);
CREATE INDEX files_downloads_desc ON files ((-downloads), folded);
CREATE INDEX files_score_asc ON files (score, folded);
CREATE INDEX files_score_desc ON files ((-score), folded);
CREATE INDEX files_created_asc ON files (epoch_us(created), folded);
CREATE INDEX files_created_desc ON files ((-epoch_us(created)), folded);
CREATE INDEX files_updated_asc ON files (epoch_us(updated), folded);
CREATE INDEX files_updated_desc ON files ((-epoch_us(updated)), folded);

-- Who put each version and what it says it changes (the record's "Changes").
ALTER TABLE file_versions
    ADD COLUMN uploader_id bigint REFERENCES accounts (id),
    ADD COLUMN changes text NOT NULL DEFAULT '';
UPDATE file_versions v SET uploader_id = f.owner_id FROM files f WHERE f.id = v.file_id;
