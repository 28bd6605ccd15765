/*
 * Creates accounts, opens and ends their sessions, and turns a request's bearer token into the
 * account behind it for other handlers. Sign-up and sign-in read the body first, ask a limiter
 * next, and only then reach the database and the password hasher. Both limiters sit under one
 * mutex, held just around their own calls and never while a password is hashed or a query runs.
 * SignIn makes the token that SignedIn later looks up and SignOut deletes.
 */
#include "AccountHandlers.h"

#include "Answers.h"
#include "Http.h"
#include "Names.h"

#include <pqxx/pqxx>

namespace exchange {

namespace {

// The name and password of a sign-up or sign-in body; false when it has no such texts.
bool TakeCredentials(const std::string& text, std::string& name, std::string& password) {
    nlohmann::json body = ParseObject(text);
    // On false, name may already be filled while password is not, so callers use neither.
    return !body.is_discarded() && TakeString(body, "name", name) &&
           TakeString(body, "password", password);
}

Response CredentialsMissing() {
    return Error(400, "The body must be a JSON object with a name and a password.");
}

// Every hash turn is taken: refused at once, never waited for.
Response HasherBusy() {
    Response r = Error(503, "The exchange is busy signing people in; try again in a moment.");
    r.headers.emplace_back("Retry-After", "1");
    return r;
}

} // namespace

std::optional<queries::AccountRow> SignedIn(const Request& request, pqxx::connection& connection) {
    std::optional<std::string> token = BearerToken(request.authorization);
    if (!token)
        return std::nullopt;
    // A connection takes one transaction at a time; this one ends with the function, so the caller
    // can then open its own on the same connection.
    pqxx::nontransaction tx(connection);
    return queries::SessionAccount(tx, *token);
}

bool SeesUnlisted(const std::optional<queries::AccountRow>& viewer, int64_t ownerId) {
    // Without a viewer the answer is false before any id or role is read.
    return viewer && (viewer->id == ownerId || MayModerate(viewer->role));
}

class AccountHandlers::Attempt {
public:
    Attempt(AccountHandlers& owner, const std::string& address, const std::string& folded)
        : m_owner(owner), m_address(address), m_folded(folded) {}
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() {
        std::lock_guard<std::mutex> lock(m_owner.m_limiterMutex);
        m_owner.m_limiter.End(m_address, m_folded, m_owner.m_now(), m_failed);
    }
    // The password was checked and wrong.
    void Failed() { m_failed = true; }

private:
    AccountHandlers& m_owner;
    // Borrowed, as m_folded is: both strings must outlive the attempt, so neither may be a
    // temporary.
    const std::string& m_address;
    const std::string& m_folded;
    // Stays false when the hasher was busy, the account is suspended or a query threw, since none
    // of these means a wrong password.
    bool m_failed = false;
};

Response AccountHandlers::CreateAccount(Request& request, ConnectionPool::Lease& lease) {
    std::string name, password;
    if (!TakeCredentials(request.body, name, password))
        return CredentialsMissing();
    if (!IsExchangeAccountName(name))
        return Error(400, "An account name is 1 to 32 letters, digits, '_', '-', '.' or blanks, "
                          "beginning with a letter or digit.");
    if (std::optional<std::string> refusal = PasswordRefusal(password, name))
        return Error(400, *refusal);
    // One of the address's sign-ups, given back on every path that creates no account.
    class SignUp {
    public:
        // The time is read once, so that Take and GiveBack name the same sign-up.
        SignUp(AccountHandlers& owner, std::string address)
            : m_owner(owner), m_address(std::move(address)), m_taken(owner.m_now()) {}
        SignUp(const SignUp&) = delete;
        SignUp& operator=(const SignUp&) = delete;
        ~SignUp() {
            // Only a turn that was granted and led to no account goes back; after a refused Take
            // there is nothing to return.
            if (m_held && !m_created) {
                // The mutex is not recursive, so no code in CreateAccount may still hold it when
                // signUp is destroyed.
                std::lock_guard<std::mutex> lock(m_owner.m_limiterMutex);
                m_owner.m_signUps.GiveBack(m_address, m_taken);
            }
        }
        long long Take() {
            std::lock_guard<std::mutex> lock(m_owner.m_limiterMutex);
            long long wait = m_owner.m_signUps.Take(m_address, m_taken);
            m_held = wait == 0;
            return wait;
        }
        void Created() { m_created = true; }

    private:
        AccountHandlers& m_owner;
        std::string m_address;
        Clock::time_point m_taken;
        bool m_held = false;
        bool m_created = false;
    } signUp(*this, LimiterKey(request.clientAddress));
    // The name and password were checked above, so a body refused with 400 uses up no sign-up.
    if (long long wait = signUp.Take(); wait > 0) {
        Response r = Error(429, "Too many accounts were created from this address; try again "
                                "later.");
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    pqxx::connection& connection = lease.Connection();
    {
        // Spares the cost of a hash when the name is already taken, but settles nothing, as
        // another request may take it before the insert below. The block ends this transaction
        // before the next one opens on the same connection.
        pqxx::nontransaction tx(connection);
        if (queries::AccountNameTaken(tx, FoldName(name)))
            return Error(409, "This account name is taken.");
    }
    // Hashed between the two transactions, so that none stays open during the slow work.
    std::optional<std::string> hash = m_hasher.Hash(password);
    if (!hash)
        return HasherBusy();
    pqxx::work tx(connection);
    // False is answered as a taken name, which covers two sign-ups that both passed the first
    // look.
    bool inserted = queries::InsertAccount(tx, name, FoldName(name), *hash);
    tx.commit();
    if (!inserted)
        return Error(409, "This account name is taken.");
    // Comes after the commit: had that thrown, the destructor would still give the turn back.
    signUp.Created();
    Response answer = Answer(201, {{"name", name}});
    answer.account = name;
    return answer;
}

Response AccountHandlers::SignIn(Request& request, ConnectionPool::Lease& lease) {
    std::string name, password;
    if (!TakeCredentials(request.body, name, password))
        return CredentialsMissing();
    // The limiter keys on a bounded name so that long made-up names cost no memory.
    std::string folded = FoldName(name.substr(0, 64));
    {
        std::lock_guard<std::mutex> lock(m_limiterMutex);
        const std::string address = LimiterKey(request.clientAddress);
        long long wait = m_limiter.Begin(address, folded, m_now());
        // Returns before an Attempt exists, because a sign-in the limiter turned away was never
        // begun.
        if (wait > 0) {
            Response r = Error(429, "Too many failed sign-ins; try again later.");
            r.headers.emplace_back("Retry-After", std::to_string(wait));
            return r;
        }
    }
    Attempt attempt(*this, request.clientAddress, folded);
    pqxx::connection& connection = lease.Connection();
    std::optional<queries::CredentialsRow> stored;
    // A malformed name skips the query but not the password check; it goes on without a stored
    // row, just like an unknown name.
    if (IsExchangeAccountName(name)) {
        pqxx::nontransaction tx(connection);
        stored = queries::Credentials(tx, FoldName(name));
    }
    // Without a stored row Verify gets a null hash instead of SignIn returning early, so an
    // unknown name and a wrong password take the same path to the same 401.
    PasswordHasher::Verdict verdict =
        m_hasher.Verify(stored ? &stored->passwordHash : nullptr, password);
    if (verdict == PasswordHasher::Verdict::Busy)
        return HasherBusy();
    // Testing stored as well guards the dereferences below, whatever the verdict on a null hash.
    if (verdict == PasswordHasher::Verdict::NoMatch || !stored) {
        attempt.Failed();
        return Error(401, "The name or the password is wrong.");
    }
    // Said only to whoever knows the password.
    if (stored->suspendedReason)
        return Refused(403, "This account is suspended: " + *stored->suspendedReason,
                       stored->name);
    std::string token = RandomText(32);
    pqxx::work tx(connection);
    std::string expires = queries::InsertSession(tx, token, stored->id);
    tx.commit();
    Response answer = Answer(201, {{"token", token}, {"expires", expires}});
    answer.account = stored->name;
    return answer;
}

Response AccountHandlers::SignOut(Request& request, ConnectionPool::Lease& lease) {
    std::optional<std::string> token = BearerToken(request.authorization);
    if (!token)
        return NeedsSignIn();
    pqxx::work tx(lease.Connection());
    std::optional<std::string> account = queries::DeleteSession(tx, *token);
    tx.commit();
    // A token that ended no session gets the same answer as a missing one.
    if (!account)
        return NeedsSignIn();
    Response answer;
    answer.status = 204;
    // A 204 carries no body, so it names no content type.
    answer.contentType.clear();
    answer.account = *account;
    return answer;
}

} // namespace exchange
