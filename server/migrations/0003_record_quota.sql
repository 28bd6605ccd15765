-- The records of the versions an account's files keep count against its quota too, as the
-- archives do: the use so far is brought to what they hold.

UPDATE accounts a SET quota_used = a.quota_used + coalesce(
    (SELECT sum(octet_length(v.record)) FROM file_versions v JOIN files f ON f.id = v.file_id
     WHERE f.owner_id = a.id), 0);
