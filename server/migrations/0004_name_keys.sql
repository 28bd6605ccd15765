-- Names are kept unique by their key (NFKC, full case folding, confusables: core/NameKeys.h), so
-- that no name imitates another by letter case, width, a compatibility form or a character that
-- is not shown. PostgreSQL cannot compute the key: the service gives every row without one its
-- key at start, before it serves (service/NameKeyFill.h). Of two rows that were kept before and
-- share a key, the first keeps it unique and the others are marked key_shared: kept, reached by
-- their own folded name, never a key a new name may take.

ALTER TABLE accounts ADD COLUMN name_key text COLLATE "C",
                     ADD COLUMN key_shared boolean NOT NULL DEFAULT false;
CREATE UNIQUE INDEX accounts_name_key ON accounts (name_key) WHERE NOT key_shared;

ALTER TABLE files ADD COLUMN name_key text COLLATE "C",
                  ADD COLUMN key_shared boolean NOT NULL DEFAULT false;
CREATE UNIQUE INDEX files_name_key ON files (name_key) WHERE NOT key_shared;
