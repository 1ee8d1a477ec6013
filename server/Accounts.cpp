// Accounts and sessions: guests, e-mail, phone and Facebook sign-in, profiles, passwords.
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/net/SignedEnvelope.h"
#include "server/ServerImpl.h"

#include <cmath>

namespace server {
namespace {

// ReadUser picks these columns by position, so the order here and the indexes there must change
// together: balance is the tenth name and is read as index 9. A new column is least trouble at the
// end.
const char* const kUserColumns =
    "id, code, username, email, password_hash, phone_number, phone_verified, facebook_id, status_id, "
    "balance, image, "
    "device_token, device_type, created_at, updated_at";

// The statement must have selected kUserColumns and already stand on a row; the loaders below
// return early when Step finds none. Columns that may be NULL become empty optionals.
UserRow ReadUser(const Statement& s) {
    UserRow u;
    u.id = s.Int(0);
    u.code = s.Text(1);
    u.username = s.Text(2);
    u.email = s.OptText(3);
    u.passwordHash = s.OptText(4);
    u.phone = s.OptText(5);
    u.phoneVerified = s.Int(6) != 0;
    u.facebookId = s.OptText(7);
    u.status = static_cast<int>(s.Int(8));
    u.balance = s.Int(9);
    u.image = s.OptText(10);
    u.deviceToken = s.OptText(11);
    u.deviceType = s.OptText(12);
    u.createdAt = s.Int(13);
    u.updatedAt = s.Int(14);
    return u;
}

// An absent value is written as JSON null, so the key stays in the reply.
json Opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// The bytes are read as unsigned on purpose: with a signed char every byte from 0x80 up would be
// negative, count as below 0x20, and turn away any name with non-ASCII letters.
bool HasControl(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

bool ValidEmail(const std::string& e) {
    const size_t at = e.find('@');
    if (e.size() > 254 || at == std::string::npos || at == 0 || e.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = e.substr(at + 1);
    if (domain.size() < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
        domain.back() == '.')
        return false;
    // Unlike HasControl this also refuses the space (0x20). Bytes above 0x7f pass.
    for (unsigned char c : e)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

// Counts digits apart from punctuation, so length alone is not enough: "+44 (20) 1234" has 8
// digits and passes, "+1 234-567" has 10 characters but only 7 digits and fails. The text is not
// rewritten, so later lookups compare it exactly as it was sent.
bool ValidPhone(const std::string& p) {
    if (p.size() < 8 || p.size() > 32) return false;
    int digits = 0;
    for (char c : p) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '+' && c != ' ' && c != '-' && c != '(' && c != ')')
            return false;
    }
    return digits >= 8;
}

// The characters (code points) of well-formed UTF-8, or -1 for anything else (stray or
// overlong sequences, surrogates, beyond U+10FFFF).
long Utf8Characters(std::string_view s) {
    long count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The leading bits of the first byte give the length of the sequence. A continuation byte
        // (0x80 to 0xBF) fits none of the patterns and yields 0, which is refused on the next line
        // together with a sequence cut off by the end of the text.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        // The mask drops the length bits: for two bytes 0x7F >> 2 is 0x1F. So C3 A9 starts as 3,
        // and the loop makes it 3 << 6 | 0x29 = 0xE9.
        unsigned cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return -1;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to
        // 0, which is below 0x80 for two bytes, and is refused as overlong.
        static constexpr unsigned kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        i += len;
    }
    return count;
}

// A name is 1 to 64 characters, counted as a reader counts them (17 emoji or 22 Chinese
// characters are short names); the stored bytes have their own, larger cap.
constexpr long kMaxNameCharacters = 64;
// Sixty-four characters of at most four bytes each come to exactly 256 bytes, so raising the
// character limit means raising this one too.
constexpr size_t kMaxNameBytes = 256;

// Returns the name unchanged, so that a caller can check it right where it binds it. Text that is
// not valid UTF-8 counts as -1 characters and an empty name as 0, and both fall under the lower
// limit. The last test turns away names that have characters but nothing to see.
std::string CheckUsername(const std::string& name) {
    const long characters = Utf8Characters(name);
    if (characters < 1 || characters > kMaxNameCharacters || name.size() > kMaxNameBytes || HasControl(name) ||
        !engine::HasVisibleCharacter(name))
        Refuse("Please enter a valid name (1 to 64 characters).");
    return name;
}

constexpr size_t kMinPassword = 8;
constexpr size_t kMaxPassword = 256;

// Sizes are in bytes. Log-in and password change apply the same upper limit before they check a
// password, so a longer input is never compared with the account's own hash.
void CheckNewPassword(const std::string& p) {
    if (p.size() < kMinPassword) Refuse("Password must be at least 8 characters long.");
    if (p.size() > kMaxPassword) Refuse("Password is too long.");
}

// Only a guest or an account with an unconfirmed address moves to the status of the method just
// verified. A guest who verifies a phone becomes kPhone; if Facebook is linked later, the status
// stays kPhone.
int StatusAfterVerifiedMethod(int status, int method) {
    return (status == kGuest || status == kEmailUnconfirmed) ? method : status;
}

// A text member the reply passes on from the client verbatim, or null.
std::optional<std::string> Lookup(Database::Transaction& tx, const char* sql, const std::string& v) {
    // The SQL must take one text parameter; the answer is the first column of the first row, or
    // nothing when there is no row.
    auto s = tx.Prepare(sql);
    s.Bind(1, v);
    if (s.Step()) return s.Text(0);
    return std::nullopt;
}

}  // namespace

// The balance is rounded down to whole tokens here, so the reply never shows more than the account
// holds. Members without a column in UserRow are sent as null, which keeps the set of keys the
// same for every account.
json UserLoginData(const UserRow& u) {
    return {{"id", u.id},
            {"username", u.username},
            {"email", Opt(u.email)},
            {"phone_number", Opt(u.phone)},
            {"device_type", Opt(u.deviceType)},
            {"device_token", Opt(u.deviceToken)},
            {"gender", nullptr},
            {"date_of_birth", nullptr},
            {"facebook_login_id", Opt(u.facebookId)},
            {"secret_token", nullptr},
            {"role_id", nullptr},
            {"client_balance", static_cast<std::int64_t>(std::floor(CentsToTokens(u.balance)))},
            {"image", Opt(u.image)},
            {"phone_verified", u.phoneVerified},
            {"status_id", u.status},
            {"code", u.code},
            {"created_at", IsoTime(u.createdAt)},
            {"updated_at", IsoTime(u.updatedAt)}};
}

// The log-in data with four null members replaced by empty strings; a member added to
// UserLoginData therefore shows up in this reply as well.
json UserEditProfileData(const UserRow& u) {
    json j = UserLoginData(u);
    j["gender"] = "";
    j["date_of_birth"] = "";
    j["role_id"] = "";
    j["secret_token"] = "";
    return j;
}

// A smaller set of members than at log-in: neither the phone number nor the balance is in it.
json UserRegisterData(const UserRow& u) {
    return {{"id", u.id},
            {"username", u.username},
            {"email", Opt(u.email)},
            {"device_token", Opt(u.deviceToken)},
            {"device_type", Opt(u.deviceType)},
            {"status_id", u.status},
            {"code", u.code},
            {"updated_at", IsoTime(u.updatedAt)},
            {"created_at", IsoTime(u.createdAt)}};
}

// Works on a Reader or a Transaction. Inside a transaction it sees the changes made there so far,
// which the handlers below use to read a row back after updating it and before they commit. The
// query text is built once.
template <class Tx>
std::optional<UserRow> GameApiServer::Impl::LoadUser(Tx& tx, std::int64_t id) {
    static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE id=?";
    auto s = tx.Prepare(sql.c_str());
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

// The column name cannot be a bound parameter, so the four possible queries are built once and
// picked by name. A name outside the list makes at() throw instead of reaching the database; a new
// lookup column has to be added to the list.
template <class Tx>
std::optional<UserRow> GameApiServer::Impl::LoadUserBy(Tx& tx, const char* column, const std::string& value) {
    // column is one of a fixed set chosen by the caller, never outside input.
    static const std::map<std::string, std::string> sqls = [] {
        std::map<std::string, std::string> m;
        for (const char* c : {"code", "email", "phone_number", "facebook_id"})
            m[c] = std::string("SELECT ") + kUserColumns + " FROM users WHERE " + c + "=?";
        return m;
    }();
    auto s = tx.Prepare(sqls.at(column).c_str());
    s.Bind(1, value);
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

// The template bodies are in this source file, so the versions used from other files have to be
// instantiated here. A further kind of transaction needs its own pair of lines.
template std::optional<UserRow> GameApiServer::Impl::LoadUser(Database::Transaction&, std::int64_t);
template std::optional<UserRow> GameApiServer::Impl::LoadUser(Database::Reader&, std::int64_t);
template std::optional<UserRow> GameApiServer::Impl::LoadUserBy(Database::Transaction&, const char*,
                                                                const std::string&);
template std::optional<UserRow> GameApiServer::Impl::LoadUserBy(Database::Reader&, const char*,
                                                                const std::string&);

// Accepts a sign-in assertion once. It must verify against the configured secret at the current
// time and name the same Facebook id as the request; then its id is recorded in the caller's
// transaction. The record stands only if the caller commits, so a request refused later on does
// not use the assertion up.
void GameApiServer::Impl::SpendFacebookAssertion(Database::Transaction& tx, const Call& c,
                                                 const std::string& facebookId) {
    const std::string text = c.Member("fb_assertion").value_or("");
    const auto a = engine::net::VerifyFacebookAssertion(text, config.facebookSecret, c.now);
    if (!a || a->facebookUserId != facebookId) Unauthorized("Facebook sign-in could not be verified");
    // Keeps the table down to assertions that have not expired yet.
    tx.Prepare("DELETE FROM used_assertions WHERE expires_at<=?").Bind(1, c.now).Run();
    tx.Prepare("INSERT INTO used_assertions(id, expires_at) VALUES(?,?) ON CONFLICT DO NOTHING")
        .Bind(1, a->id)
        .Bind(2, a->expiresAt)
        .Run();
    // The insert does nothing when the id is already there, so a change count other than 1 means
    // that an earlier request has taken this assertion. Nothing may run between the insert and
    // this check, as the count belongs to the last statement.
    if (tx.Changes() != 1) Unauthorized("This Facebook sign-in has been used already. Please sign in again.");
}

// Returns quietly when the id is configured and refuses otherwise; the comparison is exact.
void GameApiServer::Impl::CheckGame(const std::string& uid) const {
    for (const auto& g : config.games)
        if (g == uid) return;
    NotFound("Unknown game");
}

// Adds to the balance and writes the matching ledger row, or returns false and changes nothing:
// for an amount out of range, an unknown user, or a balance that would pass the maximum. With a
// maximum of 1000 and an amount of 300, the update only matches a balance of at most 700. As the
// limit is part of the UPDATE, no other write can slip in between the check and the addition. The
// caller commits.
bool GameApiServer::Impl::Credit(Database::Transaction& tx, std::int64_t userId, Cents amount,
                                 const char* reason, const std::string& ref, std::int64_t now) {
    // Amounts and balances are both at most kMaxCents, so the sum below cannot overflow.
    if (amount <= 0 || amount > kMaxCents) return false;
    tx.Prepare("UPDATE users SET balance=balance+?, updated_at=? WHERE id=? AND balance<=?")
        .Bind(1, amount)
        .Bind(2, now)
        .Bind(3, userId)
        .Bind(4, config.maxBalance - amount)
        .Run();
    if (tx.Changes() != 1) return false;
    tx.Prepare("INSERT INTO ledger(user_id, amount, reason, ref, created_at) VALUES(?,?,?,?,?)")
        .Bind(1, userId)
        .Bind(2, amount)
        .Bind(3, reason)
        .Bind(4, ref)
        .Bind(5, now)
        .Run();
    return true;
}

void GameApiServer::Impl::Deliver(const std::string& channel, const std::string& to,
                                  const std::string& subject, const std::string& body) {
    if (!options.dev) {
        // No SMS or mail gateway is wired in; the message never reaches the log (it holds a secret).
        engine::Log::Warning("game API: no {} sender configured; message \"{}\" not delivered", channel,
                             subject);
        return;
    }
    engine::Log::Info("dev outbox: {} to {}: {}: {}", channel, to, subject, body);
    // The lock covers both the push and the trimming. The outbox holds the newest 500 messages;
    // the 501st pushes out the oldest.
    std::lock_guard lock(outboxMutex);
    outbox.push_back({channel, to, subject, body, Now()});
    while (outbox.size() > 500) outbox.pop_front();
}

// Stores a digest of a new six-digit code and sends the code itself. The digest takes codeKey and
// the phone number too, so /verifyphone must hash the guess with the same inputs to find it.
// Earlier codes for the number are left as they are. The purpose decides what a correct code does
// later: "verify" adds the number to userId, "login" opens a session.
void GameApiServer::Impl::SendOtp(Database::Transaction& tx, const std::string& phone,
                                  std::optional<std::int64_t> userId, const std::string& purpose,
                                  std::int64_t now) {
    const std::string code = crypto::RandomDigits(6);
    const auto digest = crypto::HashShortSecret(codeKey, code, phone);
    auto ins = tx.Prepare(
        "INSERT INTO otps(phone, user_id, purpose, code_hash, expires_at, created_at) VALUES(?,?,?,?,?,?)");
    ins.Bind(1, phone);
    if (userId)
        ins.Bind(2, *userId);
    else
        ins.BindNull(2);
    // With a lifetime of 300 seconds, a code made at 1000 gets 1300; the queries ask for
    // expires_at > now, so it last works at 1299.
    ins.Bind(3, purpose)
        .BindBlob(4, digest.data(), digest.size())
        .Bind(5, now + config.otp.ttlSeconds)
        .Bind(6, now)
        .Run();
    Deliver("sms", phone, "Quorvix verification code", "Your Quorvix code is " + code);
}

// Sends a one-time link for the given purpose. It does nothing for an account without an address
// and refuses when the last mail of the same purpose is too recent, so a caller has to expect the
// refusal. Only the digest of the token is stored; the token itself exists in the link alone.
void GameApiServer::Impl::SendMailLink(Database::Transaction& tx, const UserRow& user,
                                       const std::string& purpose, std::int64_t now) {
    if (!user.email) return;
    {
        // MAX over no rows still returns one row, holding NULL, hence the IsNull test for the
        // first mail. With an interval of 60 and a mail at 1000, a request at 1059 is refused and
        // one at 1060 goes through. Each purpose has its own wait, so a confirmation mail does not
        // hold up a reset.
        auto s = tx.Prepare("SELECT MAX(created_at) FROM mail_tokens WHERE user_id=? AND purpose=?");
        s.Bind(1, user.id).Bind(2, purpose);
        if (s.Step() && !s.IsNull(0) && s.Int(0) > now - config.otp.resendIntervalSeconds)
            Refuse("Please wait before requesting another e-mail.");
    }
    const std::string token = crypto::RandomToken();
    const auto digest = crypto::HashToken(token);
    // Marks the older unused links of this purpose as used, so that only the newest one counts.
    tx.Prepare("UPDATE mail_tokens SET used=1 WHERE user_id=? AND purpose=? AND used=0")
        .Bind(1, user.id)
        .Bind(2, purpose)
        .Run();
    tx.Prepare("INSERT INTO mail_tokens(hash, user_id, purpose, expires_at, created_at) VALUES(?,?,?,?,?)")
        .BindBlob(1, digest.data(), digest.size())
        .Bind(2, user.id)
        .Bind(3, purpose)
        .Bind(4, now + config.mailTokenSeconds)
        .Bind(5, now)
        .Run();
    // Every purpose other than "confirm" gets the password reset mail; a third purpose needs its
    // own branch.
    if (purpose == "confirm")
        Deliver("mail", *user.email, "Confirm your Quorvix e-mail address",
                "Open this link to confirm your address: " + publicBase + "/confirm_email?key=" + token);
    else
        Deliver("mail", *user.email, "Reset your Quorvix password",
                "Open this link to choose a new password: " + publicBase + "/reset_password?key=" + token);
}

// Registers the account handlers. Most of them run in the same order: read and check the members,
// count the attempt, open a transaction, check again inside it, write, commit, reply. Refuse and
// its relatives leave the handler by exception, so whatever was written before them is kept only
// if Commit came first. Routes marked kAuth rely on c.userId naming an existing account and use
// the loaded row without a test.
void GameApiServer::Impl::AddAccountRoutes() {
    // Guest account: a new one for every call, so that nobody obtains another device's account from
    // its (public) device id.
    Post("/register_newuser", kJsonBody, [this](Call& c) {
        const std::string game = c.Query("appGameUid");
        CheckGame(game);
        const auto deviceToken = c.Member("device_token");
        const auto deviceType = c.Member("device_type");
        // The counts are taken before any work and made lasting by Keep only after the commit, so
        // an account that could not be created does not use up the allowance. The limit per device
        // applies only when a device token was sent.
        Attempts made(c.now);
        if (!made.Take(guards->guestsByAddress, c.req.remote_addr) ||
            (deviceToken && !made.Take(guards->guestsByDevice, *deviceToken)))
            Refuse("Too many new accounts. Please try again later.");
        Database::Transaction tx(*db);
        std::int64_t id = 0;
        // Tries up to five random codes; one that is already in use costs a try. An id of 0 means
        // that nothing has been inserted yet, which ends in the exception below the loop.
        for (int attempt = 0; attempt < 5 && id == 0; ++attempt) {
            const std::string code = crypto::RandomCode(8);
            if (Lookup(tx, "SELECT code FROM users WHERE code=?", code)) continue;
            auto ins = tx.Prepare(
                "INSERT INTO users(code, username, status_id, balance, device_token, device_type, "
                "game_uid, "
                "created_at, updated_at) VALUES(?,?,?,?,?,?,?,?,?) RETURNING id");
            ins.Bind(1, code)
                .Bind(2, "Guest" + crypto::RandomDigits(6))
                .Bind(3, kGuest)
                .Bind(4, Cents{0})
                .Bind(5, deviceToken)
                .Bind(6, deviceType)
                .Bind(7, game)
                .Bind(8, c.now)
                .Bind(9, c.now);
            if (ins.Step()) id = ins.Int(0);
        }
        if (id == 0) throw std::runtime_error("could not allocate a player code");
        // The account starts at 0 and the welcome amount goes through Credit, so the ledger
        // explains the whole balance. A false result is ignored on purpose: the account is still
        // created, just without the gift.
        if (config.guestStartingBalance > 0)
            (void)Credit(tx, id, config.guestStartingBalance, "welcome", "", c.now);
        const Tokens t = CreateSession(tx, id);
        // Read back because the user name was generated inside the insert.
        const UserRow u = *LoadUser(tx, id);
        tx.Commit();
        made.Keep();
        return json{{"message", "Guest account created"},
                    {"data",
                     {{"username", u.username},
                      {"token", t.access},
                      {"refresh", t.refresh},
                      {"userId", u.id},
                      {"sms", config.smsAvailable}}}};
    });

    // E-mail registration upgrades the signed-in (guest) account; the password travels only in the
    // "Quorvix" header.
    Post("/register_usernamepassword", kJsonBody | kAuth, [this](Call& c) {
        const auto decoded = crypto::Base64Decode(c.req.get_header_value("Quorvix"));
        if (!decoded || decoded->find(':') == std::string::npos)
            BadRequest("Missing or malformed credentials");
        const std::string email = decoded->substr(0, decoded->find(':'));
        const std::string password = decoded->substr(decoded->find(':') + 1);
        const auto bodyEmail = c.Member("email");
        if (bodyEmail && *bodyEmail != email) BadRequest("E-mail in body and credentials differ");
        if (!ValidEmail(email)) Refuse("Please enter a valid email address.");
        CheckNewPassword(password);
        // Cheap checks and counts before the hash, which is slow on purpose.
        {
            // A first look in a short read, so that a request bound to fail does not pay for the
            // hash. The question whether the address is taken comes only after
            // CountRegistrationCheck, because its answer tells something about other accounts.
            Database::Reader rd(*db);
            if (LoadUser(rd, c.userId)->email) Refuse("This account already has an e-mail address.");
        }
        CountRegistrationCheck(c);
        {
            Database::Reader rd(*db);
            if (LoadUserBy(rd, "email", email)) Refuse("This e-mail address is already registered.");
        }
        const std::string hash = HashNewPassword(password);
        Database::Transaction tx(*db);
        // The same checks again, now inside the transaction: another request may have taken the
        // address or changed this account while the hash was being computed.
        UserRow u = *LoadUser(tx, c.userId);
        if (u.email) Refuse("This account already has an e-mail address.");
        if (LoadUserBy(tx, "email", email)) Refuse("This e-mail address is already registered.");
        // COALESCE keeps the stored device values when the request sends none. Only a guest's
        // status changes here; an account that already has a verified phone or Facebook keeps its
        // status.
        tx.Prepare(
              "UPDATE users SET email=?, password_hash=?, status_id=?, device_token=COALESCE(?, "
              "device_token), "
              "device_type=COALESCE(?, device_type), updated_at=? WHERE id=? AND email IS NULL")
            .Bind(1, email)
            .Bind(2, hash)
            .Bind(3, u.status == kGuest ? int(kEmailUnconfirmed) : u.status)
            .Bind(4, c.Member("device_token"))
            .Bind(5, c.Member("device_type"))
            .Bind(6, c.now)
            .Bind(7, u.id)
            .Run();
        if (tx.Changes() != 1) Refuse("This account already has an e-mail address.");
        // The row has to be loaded again before the mail goes out: the earlier copy has no
        // address, and SendMailLink returns without a word in that case.
        u = *LoadUser(tx, c.userId);
        SendMailLink(tx, u, "confirm", c.now);
        tx.Commit();
        return json{{"message", "Registered. Please confirm your e-mail address."},
                    {"data", UserRegisterData(u)}};
    });

    // Phone registration: the number joins the signed-in account once its code is verified.
    Post("/register_phone", kJsonBody | kAuth, [this](Call& c) {
        const std::string phone = c.RequiredMember("phone_number");
        if (!ValidPhone(phone)) Refuse("Please enter your phone number.");
        const auto username = c.Member("username");
        CountRegistrationCheck(c);
        CountCodeRequest(c, phone);
        Database::Transaction tx(*db);
        // Only a verified number on another account blocks the request. An unverified one does
        // not, since whoever enters the code first gets the number; /verifyphone then takes it off
        // the other account.
        if (auto other = LoadUserBy(tx, "phone_number", phone);
            other && other->id != c.userId && other->phoneVerified)
            Refuse("This phone number is already registered.");
        if (username)
            tx.Prepare("UPDATE users SET username=?, updated_at=? WHERE id=?")
                .Bind(1, CheckUsername(*username))
                .Bind(2, c.now)
                .Bind(3, c.userId)
                .Run();
        // The number is not written to the account here. The code row carries the number and the
        // user id until /verifyphone puts them together, so the reply still describes the account
        // without the new number.
        SendOtp(tx, phone, c.userId, "verify", c.now);
        const UserRow u = *LoadUser(tx, c.userId);
        tx.Commit();
        return json{{"message", "A verification code has been sent."}, {"data", UserRegisterData(u)}};
    });

    // Facebook registration: the Facebook identity is proved by the sign-in assertion in
    // "fb_assertion"; the id in "facebook_login_id" must be the one it vouches for.
    Post("/register_facebook", kJsonBody | kAuth, [this](Call& c) {
        const std::string fbId = c.RequiredMember("facebook_login_id");
        const auto username = c.Member("username");
        const auto email = c.Member("email");
        Database::Transaction tx(*db);
        SpendFacebookAssertion(tx, c, fbId);
        UserRow u = *LoadUser(tx, c.userId);
        // Linking the same Facebook id once more is allowed and simply runs the update again; only
        // a different id is refused.
        if (u.facebookId && *u.facebookId != fbId)
            Refuse("This account is already linked to another Facebook account.");
        if (auto other = LoadUserBy(tx, "facebook_id", fbId); other && other->id != u.id)
            Refuse("This Facebook account is already registered.");
        // The e-mail is an extra at this point: if it is malformed, already taken or not needed,
        // it is dropped and the registration goes on, where the e-mail route would refuse.
        std::optional<std::string> newEmail;
        if (email && !u.email && ValidEmail(*email) && !LoadUserBy(tx, "email", *email)) newEmail = email;
        tx.Prepare(
              "UPDATE users SET facebook_id=?, status_id=?, username=COALESCE(?, username), "
              "email=COALESCE(email, ?), device_token=COALESCE(?, device_token), "
              "device_type=COALESCE(?, device_type), updated_at=? WHERE id=?")
            .Bind(1, fbId)
            .Bind(2, StatusAfterVerifiedMethod(u.status, kFacebook))
            .Bind(3, username ? std::optional<std::string>(CheckUsername(*username)) : std::nullopt)
            .Bind(4, newEmail)
            .Bind(5, c.Member("device_token"))
            .Bind(6, c.Member("device_type"))
            .Bind(7, c.now)
            .Bind(8, u.id)
            .Run();
        u = *LoadUser(tx, c.userId);
        tx.Commit();
        return json{{"message", "Registered with Facebook"}, {"data", UserRegisterData(u)}};
    });

    // E-mail log-in with basic credentials.
    Post("/login", kJsonBody, [this](Call& c) {
        CheckGame(c.Query("appGameUid"));
        const std::string auth = c.req.get_header_value("Authorization");
        // The scheme name and its space are six characters, which is what substr(6) cuts off
        // below. Malformed credentials get the same message as a wrong password.
        if (auth.rfind("Basic ", 0) != 0) Unauthorized("Invalid email/password.");
        const auto decoded = crypto::Base64Decode(std::string_view(auth).substr(6));
        if (!decoded || decoded->find(':') == std::string::npos) Unauthorized("Invalid email/password.");
        const std::string email = decoded->substr(0, decoded->find(':'));
        const std::string password = decoded->substr(decoded->find(':') + 1);
        const std::string device = c.req.get_header_value("VendorId");
        std::optional<UserRow> u;
        bool known = false;
        {
            // The reader lives only in this block, so the slow password check further down does
            // not hold it open.
            Database::Reader rd(*db);
            u = LoadUserBy(rd, "email", email);
            known = u && KnownDevice(rd, u->id, device);
        }
        // Failures count per account (per e-mail address while it names none) and address; from a
        // device that has logged in to the account before, per account and device instead, so
        // that strangers failing elsewhere never hold it up; from new devices per account over
        // every address as well; and per address over every account. Each attempt is counted
        // before the check; a right password takes its counts back. An unknown address is
        // checked against the stand-in hash, so both answers cost the same.
        const std::string account = u ? "user:" + std::to_string(u->id) : "email:" + email;
        // (The device by the digest of its id, as known_devices keeps it: bounded, and not the id.)
        const auto deviceDigest = crypto::HashToken(device);
        // For user 42 the key is "user:42|device:" plus the digest when the device is known, and
        // "user:42|" plus the remote address when it is not.
        const std::string pair =
            known ? account + "|device:" +
                        crypto::Base64Encode(std::string_view(reinterpret_cast<const char*>(deviceDigest.data()),
                                                              deviceDigest.size()))
                  : account + "|" + c.req.remote_addr;
        // The order matters because the first full counter ends the test. The count per account is
        // skipped for a known device. Keep is called only after a wrong password; without it the
        // counts taken here are given back when the object goes.
        Attempts attempt(c.now);
        if (!attempt.Take(guards->loginByAddress, c.req.remote_addr) || !attempt.Take(guards->login, pair) ||
            (!known && !attempt.Take(guards->loginByAccount, account)))
            Refuse(kTooManyAttempts);
        // Hash outside the database lock: Argon2id is slow on purpose.
        if (!CheckPassword(u && password.size() <= kMaxPassword ? u->passwordHash : std::nullopt, password)) {
            attempt.Keep();
            Unauthorized("Invalid email/password.");
        }
        // Forgets the earlier failures under this key only; the counts per address and per account
        // stay.
        guards->login.Clear(pair);
        Database::Transaction tx(*db);
        // Using u without a test relies on CheckPassword returning false whenever it is handed no
        // stored hash, which covers both an unknown address and an account without a password.
        const Tokens t = CreateSession(tx, u->id);
        // Part of the same transaction as the session, so the device counts as known from the next
        // log-in on.
        RememberDevice(tx, u->id, device, c.now);
        tx.Commit();
        json data = UserLoginData(*u);
        data["token"] = t.access;
        data["refresh"] = t.refresh;
        return json{{"message", "Logged in"}, {"data", data}};
    });

    // Phone log-in sends a code; it also re-sends the code of a number being added to an account.
    Post("/login_phone", kJsonBody, [this](Call& c) {
        CheckGame(c.Query("appGameUid"));
        const std::string phone = c.RequiredMember("phone_number");
        if (!ValidPhone(phone)) Refuse("Please enter your phone number.");
        CountCodeRequest(c, phone);
        Database::Transaction tx(*db);
        std::optional<std::int64_t> pendingUser;
        {
            // The newest live "verify" code tells which account is adding this number. It is
            // looked for first because such a number need not be on any verified account yet, and
            // the log-in branch would then refuse it. A code row may have no user, hence the
            // IsNull test.
            auto s = tx.Prepare(
                "SELECT user_id FROM otps WHERE phone=? AND purpose='verify' AND used=0 AND expires_at>? "
                "ORDER BY id DESC LIMIT 1");
            s.Bind(1, phone).Bind(2, c.now);
            if (s.Step() && !s.IsNull(0)) pendingUser = s.Int(0);
        }
        if (pendingUser) {
            SendOtp(tx, phone, pendingUser, "verify", c.now);
        } else {
            auto u = LoadUserBy(tx, "phone_number", phone);
            // A number that was stored but never verified cannot be used to log in.
            if (!u || !u->phoneVerified) Refuse("No account is registered with this phone number.");
            SendOtp(tx, phone, u->id, "login", c.now);
        }
        tx.Commit();
        return json{{"message", "A verification code has been sent."}};
    });

    // Ends both phone flows. It compares the guess with the live codes of the number, then either
    // attaches the number to the account or opens a session, depending on the purpose stored with
    // the code that matched.
    Post("/verifyphone", kJsonBody, [this](Call& c) {
        CheckGame(c.Query("appGameUid"));
        const std::string otp = c.RequiredMember("otp");
        const std::string phone = c.RequiredMember("phone_number");
        Database::Transaction tx(*db);
        // Every live code of the number is valid until it is used or expires (a later request does
        // not take an earlier code away); a wrong guess costs each of them one attempt.
        std::int64_t otpId = 0, userId = 0;
        std::string purpose;
        // Separates two refusals: no live code at all (any stays false) and live codes whose
        // attempts are all used up (spent stays true). With a limit of 3, a code with 2 wrong
        // guesses is still compared; after the next wrong one it is passed over.
        bool spent = true;
        {
            const auto guess = crypto::HashShortSecret(codeKey, otp, phone);
            auto s = tx.Prepare(
                "SELECT id, user_id, purpose, code_hash, attempts FROM otps WHERE phone=? AND used=0 AND "
                "expires_at>? AND user_id IS NOT NULL ORDER BY id DESC LIMIT 32");
            s.Bind(1, phone).Bind(2, c.now);
            bool any = false;
            while (s.Step()) {
                any = true;
                if (s.Int(4) >= config.otp.maxAttempts) continue;
                spent = false;
                crypto::Digest stored{};
                const std::string blob = s.Text(3);
                if (blob.size() == stored.size()) std::copy(blob.begin(), blob.end(), stored.begin());
                // Rows come newest first and otpId is set once, so the newest matching code wins.
                if (otpId == 0 && crypto::DigestEquals(stored, guess)) {
                    otpId = s.Int(0);
                    userId = s.Int(1);
                    purpose = s.Text(2);
                }
            }
            if (!any) Refuse("Invalid OTP.");
        }
        if (spent) Refuse("Too many attempts. Please request a new code.");
        if (otpId == 0) {
            tx.Prepare("UPDATE otps SET attempts=attempts+1 WHERE phone=? AND used=0 AND expires_at>?")
                .Bind(1, phone)
                .Bind(2, c.now)
                .Run();
            // The commit must come before Refuse: the exception would otherwise drop the
            // transaction and with it the count of this wrong guess, and the limit would never be
            // reached.
            tx.Commit();
            Refuse("Invalid OTP.");
        }
        // The code is taken by whichever request marks it first.
        tx.Prepare("UPDATE otps SET used=1 WHERE id=? AND used=0").Bind(1, otpId).Run();
        if (tx.Changes() != 1) Refuse("Invalid OTP.");
        // The other live codes sent for the same purpose go with it.
        tx.Prepare("UPDATE otps SET used=1 WHERE phone=? AND user_id=? AND purpose=? AND used=0")
            .Bind(1, phone)
            .Bind(2, userId)
            .Bind(3, purpose)
            .Run();
        UserRow u = *LoadUser(tx, userId);
        json data;
        if (purpose == "verify") {
            // Between the sending of the code and now, another account may have verified the
            // number: then this one is refused. If the other account only holds it unverified, the
            // number is taken off it before being stored here, so two accounts never share it.
            if (auto other = LoadUserBy(tx, "phone_number", phone); other && other->id != u.id) {
                if (other->phoneVerified) Refuse("This phone number is already registered.");
                tx.Prepare("UPDATE users SET phone_number=NULL WHERE id=?").Bind(1, other->id).Run();
            }
            tx.Prepare(
                  "UPDATE users SET phone_number=?, phone_verified=1, status_id=?, updated_at=? WHERE id=?")
                .Bind(1, phone)
                .Bind(2, StatusAfterVerifiedMethod(u.status, kPhone))
                .Bind(3, c.now)
                .Bind(4, u.id)
                .Run();
            // Loaded again so that the reply shows the new number and status.
            u = *LoadUser(tx, userId);
            data = UserLoginData(u);
        } else {
            // Only a "login" code yields tokens. A "verify" code was asked for by an account that
            // is signed in already, so that branch returns the profile without them.
            const Tokens t = CreateSession(tx, u.id);
            data = UserLoginData(u);
            data["token"] = t.access;
            data["refresh"] = t.refresh;
        }
        tx.Commit();
        return json{{"message", "Phone number verified"}, {"data", data}};
    });

    Post("/login_fb", kJsonBody, [this](Call& c) {
        CheckGame(c.Query("appGameUid"));
        const std::string fbId = c.RequiredMember("facebook_login_id");
        Database::Transaction tx(*db);
        SpendFacebookAssertion(tx, c, fbId);
        auto u = LoadUserBy(tx, "facebook_id", fbId);
        // Leaves before the commit, so the assertion is not recorded as used and can still serve
        // to register the Facebook account.
        if (!u) Unauthorized("You need to register first.");
        const Tokens t = CreateSession(tx, u->id);
        tx.Commit();
        json data = UserLoginData(*u);
        data["token"] = t.access;
        data["refresh"] = t.refresh;
        return json{{"message", "Logged in"}, {"data", data}};
    });

    // Each member is optional and all changes share one transaction: if the name is fine but the
    // e-mail is taken, neither is changed.
    Post("/edit_profile", kJsonBody | kAuth, [this](Call& c) {
        const auto username = c.Member("username");
        const auto phone = c.Member("phoneNumber");
        const auto fbId = c.Member("facebook_login_id");
        // Adding an address, number or Facebook account asks whether it is taken: counted first.
        if (c.Member("email") || phone || fbId) CountRegistrationCheck(c);
        // A malformed number is not counted as a code request; it is refused further down, before
        // any code is sent.
        if (phone && ValidPhone(*phone)) CountCodeRequest(c, *phone);
        Database::Transaction tx(*db);
        if (fbId) SpendFacebookAssertion(tx, c, *fbId);
        // u stays the account as it was before this request. The tests below compare against it,
        // and it later tells whether the address is new.
        UserRow u = *LoadUser(tx, c.userId);
        std::string message = "Profile updated";
        if (username) {
            tx.Prepare("UPDATE users SET username=?, updated_at=? WHERE id=?")
                .Bind(1, CheckUsername(*username))
                .Bind(2, c.now)
                .Bind(3, u.id)
                .Run();
        }
        // Linking Facebook may bring the Facebook e-mail along; it is added only when it is free.
        std::optional<std::string> email = c.Member("email");
        // Drops the address rather than refusing when it came with a Facebook link and cannot be
        // used; without a link the checks below refuse it.
        if (email && fbId && (u.email || !ValidEmail(*email) || LoadUserBy(tx, "email", *email)))
            email.reset();
        // Sending the address the account already has is accepted and changes nothing, so a client
        // may send back the whole profile.
        if (email && !(u.email && *u.email == *email)) {
            if (!ValidEmail(*email)) Refuse("Please enter a valid email address.");
            if (u.email) Refuse("This account already has an e-mail address.");
            if (LoadUserBy(tx, "email", *email)) Refuse("This e-mail address is already registered.");
            tx.Prepare("UPDATE users SET email=?, status_id=?, updated_at=? WHERE id=?")
                .Bind(1, *email)
                .Bind(2, u.status == kGuest ? int(kEmailUnconfirmed) : u.status)
                .Bind(3, c.now)
                .Bind(4, u.id)
                .Run();
        }
        // As with the e-mail, repeating the linked id is no error; a second, different id is.
        if (fbId && !(u.facebookId && *u.facebookId == *fbId)) {
            if (u.facebookId) Refuse("This account is already linked to another Facebook account.");
            if (LoadUserBy(tx, "facebook_id", *fbId)) Refuse("This Facebook account is already registered.");
            tx.Prepare("UPDATE users SET facebook_id=?, status_id=?, updated_at=? WHERE id=?")
                .Bind(1, *fbId)
                .Bind(2, StatusAfterVerifiedMethod(u.status, kFacebook))
                .Bind(3, c.now)
                .Bind(4, u.id)
                .Run();
        }
        UserRow updated = *LoadUser(tx, c.userId);
        // Tests the old row for "had no address" and mails the new one, which only the reloaded
        // row contains. An unchanged address therefore gets no second mail.
        if (email && !u.email) SendMailLink(tx, updated, "confirm", c.now);
        // Skipped only if this very number is already verified on the account; the same number
        // still unverified gets a fresh code. The number itself is stored by /verifyphone, so the
        // reply still shows the old one.
        if (phone && !(u.phone && *u.phone == *phone && u.phoneVerified)) {
            if (!ValidPhone(*phone)) Refuse("Please enter your phone number.");
            if (auto other = LoadUserBy(tx, "phone_number", *phone);
                other && other->id != u.id && other->phoneVerified)
                Refuse("This phone number is already registered.");
            SendOtp(tx, *phone, u.id, "verify", c.now);
            message = "A verification code has been sent.";
        }
        tx.Commit();
        return json{{"message", message}, {"data", UserEditProfileData(updated)}};
    });

    // Always the same answer, so that the reply does not tell which addresses have accounts.
    Post("/forgot_password", kJsonBody, [this](Call& c) {
        const std::string email = c.RequiredMember("email");
        try {
            Database::Transaction tx(*db);
            if (auto u = LoadUserBy(tx, "email", email)) {
                // This throws when the last reset mail is too recent. The catch below swallows
                // that, as an error reply would show that the address has an account. Other
                // exceptions are not caught here.
                SendMailLink(tx, *u, "reset", c.now);
                tx.Commit();
            }
        } catch (const ApiError&) {
            // rate limited: the earlier mail is still valid
        }
        return json{
            {"message", "If an account exists for this address, we have sent a link to reset the password."}};
    });

    Post("/change_password", kJsonBody | kAuth, [this](Call& c) {
        const std::string oldPassword = c.RequiredMember("oldPassword");
        const std::string newPassword = c.RequiredMember("newPassword");
        std::optional<UserRow> u;
        {
            Database::Reader rd(*db);
            u = LoadUser(rd, c.userId);
        }
        if (!u->passwordHash) Refuse("This account has no password yet. Use \"Forgot password\" to set one.");
        // A signed-in device: failures count per session (and per address), so failed log-ins from
        // elsewhere do not stop the change.
        const std::string key = "user:" + std::to_string(c.userId) + "|session:" + std::to_string(c.sessionId);
        {
            // For user 42 in session 7 the key is "user:42|session:7". Only a wrong current
            // password is kept in the counts, and the block ends them before the new hash is
            // computed.
            Attempts attempt(c.now);
            if (!attempt.Take(guards->loginByAddress, c.req.remote_addr) || !attempt.Take(guards->login, key))
                Refuse(kTooManyAttempts);
            if (!CheckPassword(oldPassword.size() <= kMaxPassword ? u->passwordHash : std::nullopt, oldPassword)) {
                attempt.Keep();
                Refuse("Your current password is incorrect.");
            }
        }
        guards->login.Clear(key);
        // The new password is judged only after the current one has been proved.
        CheckNewPassword(newPassword);
        const std::string hash = HashNewPassword(newPassword);
        Database::Transaction tx(*db);
        tx.Prepare("UPDATE users SET password_hash=?, updated_at=? WHERE id=?")
            .Bind(1, hash)
            .Bind(2, c.now)
            .Bind(3, c.userId)
            .Run();
        // Other sessions end with the old password.
        tx.Prepare("UPDATE sessions SET revoked=1 WHERE user_id=? AND id<>?")
            .Bind(1, c.userId)
            .Bind(2, c.sessionId)
            .Run();
        tx.Commit();
        // Done after the commit, as wherever sessions are revoked or rotated here. Done earlier, a
        // request running in between could read the old row and have it remembered again.
        recentSessions->Forget();
        return json{{"message", "Successfully updated your password."}};
    });

    Post("/resend_confirmation_email", kJsonBody | kAuth, [this](Call& c) {
        Database::Transaction tx(*db);
        const UserRow u = *LoadUser(tx, c.userId);
        if (!u.email) Refuse("There is no e-mail address on this account.");
        // Any status other than kEmailUnconfirmed means there is nothing left to confirm by mail.
        if (u.status != kEmailUnconfirmed) Refuse("Your e-mail address is already confirmed.");
        SendMailLink(tx, u, "confirm", c.now);
        tx.Commit();
        return json{{"message", "Please check your email for a new verification link."}};
    });

    Get("/view_profile", kAuth, [this](Call& c) {
        const std::string code = c.Query("code");
        SettleDue(c.now);  // the balance it reports includes the prizes of the runs that ended
        Database::Reader tx(*db);
        // Without a code the caller sees their own profile. Whether private members are added is
        // decided by the user id, so asking with one's own code gives the same result.
        std::optional<UserRow> u = code.empty() ? LoadUser(tx, c.userId) : LoadUserBy(tx, "code", code);
        if (!u) NotFound("Player not found");
        const bool own = u->id == c.userId;
        // Runs a query that takes the user id and returns one number. MIN and MAX over no rows
        // give NULL, which is reported as 0: a highestRank of 0 means no result yet, while real
        // ranks are the smallest position reached.
        auto stat = [&](const char* sql) -> json {
            auto s = tx.Prepare(sql);
            s.Bind(1, u->id);
            if (!s.Step() || s.IsNull(0)) return 0;
            return s.Int(0);
        };
        json d = {
            {"username", u->username},
            {"image", Opt(u->image)},
            {"status", u->status},
            {"code", u->code},
            {"countryCode", ""},
            {"countryName", ""},
            {"tournamentsWon", stat("SELECT COUNT(*) FROM results WHERE user_id=? AND position=1")},
            {"tournamentsEntered",
             stat("SELECT COUNT(DISTINCT instance_id) FROM matches WHERE user_id=? AND practice=0")},
            {"highestRank", stat("SELECT MIN(position) FROM results WHERE user_id=?")},
            {"practiceGames", stat("SELECT COUNT(*) FROM matches WHERE user_id=? AND practice=1")},
            {"highestPracticeScore", stat("SELECT MAX(score) FROM matches WHERE user_id=? AND practice=1")},
            {"highestTournamentScore",
             stat("SELECT MAX(score) FROM matches WHERE user_id=? AND practice=0")}};
        // Contact details and the balance are for the player's own eyes only.
        if (own) {
            d["email"] = Opt(u->email);
            // A number that is still unverified is shown as null. The balance below is not rounded
            // down here, unlike in the log-in reply.
            d["phoneNumber"] = u->phoneVerified ? Opt(u->phone) : json(nullptr);
            d["facebookLoginId"] = Opt(u->facebookId);
            d["deviceType"] = Opt(u->deviceType);
            d["clientBalance"] = CentsToTokens(u->balance);
            d["isPhoneVerified"] = u->phoneVerified;
        }
        return json{{"data", d}};
    });

    // How long a rotated refresh token is answered again with the pair it got (a lost reply).
    static constexpr std::int64_t kRefreshGraceSeconds = 60;
    // Swaps a token pair for a new one. A refresh token already swapped is dealt with first;
    // otherwise the pair must match an open session, the old refresh token is filed as used, and
    // the session row gets the digests of the new pair.
    Post("/refresh", kJsonBody, [this](Call& c) {
        const std::string access = c.RequiredMember("token");
        const std::string refresh = c.RequiredMember("refresh");
        const auto rd = crypto::HashToken(refresh), ad = crypto::HashToken(access);
        Database::Transaction tx(*db);
        {
            // A refresh token that was already rotated away. Shortly after its rotation, while the
            // pair it was answered with is still the session's, it is the same client whose reply
            // was lost: it gets that pair again (nothing new is minted). Otherwise it is being
            // replayed: end that session.
            auto used = tx.Prepare("SELECT session_id, used_at, reply FROM used_refresh WHERE hash=?");
            used.BindBlob(1, rd.data(), rd.size());
            if (used.Step()) {
                const std::int64_t sid = used.Int(0);
                // For a token swapped at 1000, a repeat at 1060 may still get the same pair again,
                // one at 1061 ends the session. The stored reply can be opened only with the old
                // refresh token, which this request has just sent.
                if (!used.IsNull(1) && !used.IsNull(2) && c.now >= used.Int(1) &&
                    c.now - used.Int(1) <= kRefreshGraceSeconds)
                    if (auto pair = crypto::OpenWithToken(refresh, used.Text(2)); pair) {
                        // The sealed text is the access token, a line break and the refresh token,
                        // as put together further down; both places must keep the same layout.
                        const auto cut = pair->find('\n');
                        auto current = tx.Prepare("SELECT refresh_hash, revoked FROM sessions WHERE id=?");
                        current.Bind(1, sid);
                        if (cut != std::string::npos && current.Step() && current.Int(1) == 0) {
                            const std::string stored = current.Text(0);
                            const auto given = crypto::HashToken(std::string_view(*pair).substr(cut + 1));
                            crypto::Digest sd{};
                            if (stored.size() == sd.size()) std::copy(stored.begin(), stored.end(), sd.begin());
                            // The pair is repeated only while its refresh token is still the
                            // session's current one. Once the client has refreshed again with it,
                            // the older token has no business coming back and the session is
                            // ended.
                            if (crypto::DigestEquals(sd, given))
                                return json{{"data", {{"token", pair->substr(0, cut)}, {"refresh", pair->substr(cut + 1)}}}};
                        }
                    }
                tx.Prepare("UPDATE sessions SET revoked=1 WHERE id=?").Bind(1, sid).Run();
                // Committed before Unauthorized, whose exception would otherwise undo the
                // revocation.
                tx.Commit();
                recentSessions->Forget();
                engine::Log::Warning("game API: refresh token reused; session {} revoked", sid);
                Unauthorized("Session expired");
            }
        }
        auto s =
            tx.Prepare("SELECT id, access_hash, refresh_expires, revoked FROM sessions WHERE refresh_hash=?");
        s.BindBlob(1, rd.data(), rd.size());
        // The refresh token must be known, its session not revoked, and its expiry later than now;
        // the exact second of expiry is already too late.
        if (!s.Step() || s.Int(3) != 0 || s.Int(2) <= c.now) Unauthorized("Session expired");
        const std::int64_t sid = s.Int(0);
        const std::string storedAccess = s.Text(1);
        crypto::Digest sa{};
        if (storedAccess.size() == sa.size()) std::copy(storedAccess.begin(), storedAccess.end(), sa.begin());
        // The access token must be the one issued together with this refresh token. Its own expiry
        // is not looked at, since refreshing is what a client does once it has run out.
        if (!crypto::DigestEquals(sa, ad)) Unauthorized("Session expired");
        const Tokens t{crypto::RandomToken(), crypto::RandomToken()};
        const auto na = crypto::HashToken(t.access), nr = crypto::HashToken(t.refresh);
        // Two requests with the same refresh token (here or in another server process): the
        // unique hash and the condition on the stored token let exactly one of them rotate it.
        const std::string sealed = crypto::SealForToken(refresh, t.access + "\n" + t.refresh);
        tx.Prepare("INSERT INTO used_refresh(hash, session_id, used_at, reply) VALUES(?,?,?,?) ON CONFLICT DO NOTHING")
            .BindBlob(1, rd.data(), rd.size())
            .Bind(2, sid)
            .Bind(3, c.now)
            .BindBlob(4, sealed.data(), sealed.size())
            .Run();
        // A count of 0 means that another request has filed this token first; that one made the
        // new pair, and this one stops before touching the session.
        if (tx.Changes() != 1) Unauthorized("Session expired");
        // Both expiry times start again from now, so a session in regular use goes on while an
        // idle one ends when its refresh token expires.
        tx.Prepare(
              "UPDATE sessions SET access_hash=?, access_expires=?, refresh_hash=?, refresh_expires=? WHERE "
              "id=? AND refresh_hash=? AND revoked=0")
            .BindBlob(1, na.data(), na.size())
            .Bind(2, c.now + options.accessTokenSeconds)
            .BindBlob(3, nr.data(), nr.size())
            .Bind(4, c.now + config.refreshTokenSeconds)
            .Bind(5, sid)
            .BindBlob(6, rd.data(), rd.size())
            .Run();
        // The session was revoked or rotated in the meantime. Leaving without a commit also drops
        // the row just put into used_refresh.
        if (tx.Changes() != 1) Unauthorized("Session expired");
        tx.Commit();
        recentSessions->Forget();
        return json{{"data", {{"token", t.access}, {"refresh", t.refresh}}}};
    });

    // While every hash slot and queue place is taken, a log-in or password change is answered 429
    // on its event loop, before a worker or the store sees it (the answer would be the same).
    for (const char* path : {"/login", "/change_password"})
        http.SetBusy(path, [this] { return guards->hashers.Full(); });

    // Ends only the session that sent the request; the player's other devices stay signed in.
    Post("/logout", kJsonBody | kAuth, [this](Call& c) {
        Database::Transaction tx(*db);
        tx.Prepare("UPDATE sessions SET revoked=1 WHERE id=?").Bind(1, c.sessionId).Run();
        tx.Commit();
        recentSessions->Forget();
        return json{{"message", "Logged out"}};
    });
}

}  // namespace server
