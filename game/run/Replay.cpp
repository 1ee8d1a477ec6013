/*
 * Packs a recorded run into a compact byte string with a length and a checksum, and unpacks it
 * under limits given by the caller. Frames are stored as differences from the previous frame and
 * steering as runs of one value, so EncodeReplay and DecodeReplay must keep the same field order,
 * starting values and carried state. Decoding goes from the cheap checks to the costly ones:
 * format, length and checksum, header ranges, then the streams. ReplayInputsDigest identifies a
 * run by what was played rather than by its bytes, and SimulationVersionMismatch words the refusal
 * of a replay from another simulation.
 */
#include "game/run/Replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "engine/core/Time.h"

namespace game {

namespace {

constexpr char kMagic[4] = {'V', 'N', 'R', 'P'};
// Raise it with any change of the layout: the decoder refuses every other value. Magic, format and
// length fill the first 9 bytes, the checksum the last 4.
constexpr uint8_t kFormat = 2;  // 2: the match secret after the seed

// The frame stream's operation byte.
constexpr uint8_t kSecondsSame = 0, kSecondsSmall = 1, kSecondsTicks = 2, kSecondsRaw = 3;
// The two low bits tell how the seconds are stored, the next four are flags. An operation of 0x24,
// for instance, means the same seconds, a new time scale and a run of repeats.
constexpr uint8_t kScaleChanged = 1 << 2, kScreenChanged = 1 << 3, kRevival = 1 << 4, kRun = 1 << 5;
// Bits 0 to 5; an entry with bit 6 or 7 set is refused.
constexpr uint8_t kKnownBits = 0x3f;
constexpr int kMaxScreen = 16384;

// Appends values to a string in a byte order of its own, low byte first, whatever the machine's
// order is.
class Writer {
  public:
    void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
    void Raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02.
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    void Signed(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    // Stores the bits themselves, so the value comes back exactly, a negative zero included.
    void Double(double d) {
        uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        Fixed(u, 8);
    }
    void Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        Fixed(u, 4);
    }
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::string& str() { return out_; }

  private:
    std::string out_;
};

// Reads what Writer wrote. A failure sticks: callers can read several fields in a row and test
// ok() once, as long as they use none of the values before that. It holds only a view, so the
// bytes must outlive it.
class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t left() const { return in_.size() - at_; }
    // Keeps the first reason, as later ones tend to follow from it. The reason must not be empty,
    // since an empty error means success.
    void Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    uint8_t Byte() {
        if (at_ >= in_.size()) {
            Fail("the replay is truncated");
            return 0;
        }
        return static_cast<uint8_t>(in_[at_++]);
    }
    // Takes at most ten bytes (shifts 0 to 63); a tenth that still asks for more is an error.
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte();
            if (!ok()) return 0;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("the replay holds an overlong number");
        return 0;
    }
    // Undoes the folding of the sign: 5 gives 2 ^ -1, which is -3.
    int64_t Signed() {
        const uint64_t u = Varint();
        return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    }
    uint64_t Fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
        return v;
    }
    double Double() {
        const uint64_t u = Fixed(8);
        double d;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    float Float() {
        const uint32_t u = static_cast<uint32_t>(Fixed(4));
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }

  private:
    std::string_view in_;
    size_t at_ = 0;
    std::string error_;
};

// The clock's seconds as whole ticks when they are exactly that (every frame of the real clock).
std::optional<int64_t> AsTicks(double s) {
    // Written as a negated test so that NaN is turned away too.
    if (!(s >= 0) || s > 1e9) return std::nullopt;
    const int64_t ticks = std::llround(s * static_cast<double>(engine::kClockTicksPerSecond));
    const double back = engine::ClockTicksToSeconds(ticks);
    // Ticks are used only if they give back the very same bits. A negative zero fails here,
    // because its 0 ticks come back as a positive zero.
    if (std::memcmp(&back, &s, sizeof s) != 0) return std::nullopt;
    return ticks;
}

// Compares bits, not values: == would call 0 and -0 equal and lose the difference in the stored
// stream, and would never find a NaN equal to itself.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Between(double v, double lo, double hi) {
    return v >= lo && v <= hi;  // false for NaN
}

// Built on first use, once for all threads. Each entry is its index put through eight steps of the
// reflected CRC-32 polynomial: entry 128 shifts down to 1 in seven steps, and the eighth makes it
// 0xEDB88320.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

// The inversion on entry undoes the one on exit, so a long input can be summed in pieces by
// passing the previous result as `crc`. Empty input returns `crc` unchanged.
uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    const auto& t = CrcTable();
    crc = ~crc;
    for (const char ch : bytes) crc = t[(crc ^ static_cast<uint8_t>(ch)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Writes header, frames, steering, checkpoints and checksum, in the order DecodeReplay reads them.
// It applies none of the decoder's limits on times and counts, so a replay can be encoded and
// still be refused.
std::string EncodeReplay(const Replay& r) {
    Writer w;
    w.Raw(kMagic, sizeof kMagic);
    w.Byte(kFormat);
    w.Fixed(0, 4);  // the whole length, set at the end
    w.Varint(r.simulationVersion);
    w.Signed(r.seed);
    // Cut to the length the decoder accepts.
    const std::string_view secret = std::string_view(r.secret).substr(0, kMaxSecretBytes);
    w.Varint(secret.size());
    w.Raw(secret.data(), secret.size());
    w.Signed(r.score);
    w.Varint(static_cast<uint64_t>(std::max(0, r.car)));
    w.Double(r.clock.time);
    w.Double(r.clock.unscaledTime);
    w.Double(r.clock.fixedTime);
    w.Double(r.clock.realtime);
    w.Double(r.clock.fixedAccumulator);
    w.Float(r.clock.fixedDeltaTime);
    w.Float(r.clock.maximumDeltaTime);
    w.Signed(r.clock.firstFrame);
    w.Signed(r.clock.targetFrameRate);
    // Both counts stand in the header so that the decoder can refuse them before it allocates
    // anything.
    w.Varint(r.frames.size());
    w.Varint(r.steering.size());

    // Frames: what changed since the previous one; a stretch of unchanged frames is one run.
    double prevSeconds = 0;
    // These starting values are part of the format, and the decoder begins with the same ones.
    // Zero ticks match zero seconds, so even the first frame may be a small step; a size of 0 by 0
    // makes the first real screen size count as a change.
    std::optional<int64_t> prevTicks = 0;
    float prevScale = 1.0f;
    int prevW = 0, prevH = 0;
    for (size_t i = 0; i < r.frames.size();) {
        const ReplayFrame& f = r.frames[i];
        uint8_t op = 0;
        const std::optional<int64_t> ticks = AsTicks(f.seconds);
        int64_t small = 0;
        // The shortest form that fits: nothing for equal seconds, one byte for a step of -128 to
        // 127 ticks, the whole tick count, or eight raw bytes. From 1000 ticks to 1100 is a small
        // step of 100. A small step needs ticks on both sides, so the frame after a raw one cannot
        // use it.
        if (SameBits(f.seconds, prevSeconds)) {
            op = kSecondsSame;
        } else if (ticks && prevTicks && (small = *ticks - *prevTicks) >= -128 && small <= 127) {
            op = kSecondsSmall;
        } else if (ticks) {
            op = kSecondsTicks;
        } else {
            op = kSecondsRaw;
        }
        if (!SameBits(f.timeScale, prevScale)) op |= kScaleChanged;
        if (f.screenWidth != prevW || f.screenHeight != prevH) op |= kScreenChanged;
        if (f.revival) op |= kRevival;
        // Counts the frames after this one that repeat it exactly: five equal frames make one
        // entry with `same` 4. A frame with a revival ends the run, because repeats are decoded
        // without one; the first frame of a run may carry it.
        size_t same = 0;
        while (i + 1 + same < r.frames.size()) {
            const ReplayFrame& g = r.frames[i + 1 + same];
            if (!SameBits(g.seconds, f.seconds) || !SameBits(g.timeScale, f.timeScale) ||
                g.screenWidth != f.screenWidth || g.screenHeight != f.screenHeight || g.revival)
                break;
            ++same;
        }
        if (same > 0) op |= kRun;
        w.Byte(op);
        switch (op & 3) {
            case kSecondsSmall:
                // Kept as a signed byte: -3 is stored as 0xFD and read back through int8_t.
                w.Byte(static_cast<uint8_t>(static_cast<int8_t>(small)));
                break;
            case kSecondsTicks:
                w.Signed(*ticks);
                break;
            case kSecondsRaw:
                w.Double(f.seconds);
                break;
            default:
                break;
        }
        if (op & kScaleChanged) w.Float(f.timeScale);
        if (op & kScreenChanged) {
            w.Varint(static_cast<uint64_t>(std::max(0, f.screenWidth)));
            w.Varint(static_cast<uint64_t>(std::max(0, f.screenHeight)));
        }
        if (op & kRun) w.Varint(same);
        // Holds for the whole run as well, since its last frame equals f in all that is carried
        // on.
        prevSeconds = f.seconds;
        prevTicks = ticks;
        prevScale = f.timeScale;
        prevW = f.screenWidth;
        prevH = f.screenHeight;
        i += 1 + same;
    }

    // Steering: runs of one value, (length << 2) | (value + 1).
    for (size_t i = 0; i < r.steering.size();) {
        size_t n = 1;
        while (i + n < r.steering.size() && r.steering[i + n] == r.steering[i]) ++n;
        // Seven reads of 1 give (7 << 2) | 2 = 30, a single byte. The values -1, 0 and 1 are
        // stored as 0, 1 and 2.
        w.Varint((static_cast<uint64_t>(n) << 2) | static_cast<uint64_t>(std::clamp<int>(r.steering[i], -1, 1) + 1));
        i += n;
    }

    w.Varint(r.checkpoints.size());
    for (const auto& c : r.checkpoints) {
        w.Fixed(c.clock, 4);
        w.Fixed(c.state, 4);
    }
    std::string& out = w.str();
    // Counts the four bytes of the checksum that is still to come.
    const uint64_t total = out.size() + 4;
    // Must come after all contents and before the checksum, which covers the length too.
    for (int i = 0; i < 4; ++i) out[sizeof kMagic + 1 + i] = static_cast<char>(total >> (8 * i));
    w.Fixed(Crc32(out), 4);
    return std::move(out);
}

// Covers what drives the simulation: version, seed, car, frames and steering. Score, secret, start
// times and checkpoints stay out, so two replays that differ only in those have the same digest.
std::string ReplayInputsDigest(const Replay& r) {
    // Two FNV-1a streams of 64 bits with different starts: 128 bits, no run told apart by chance.
    uint64_t a = 14695981039346656037ull, b = 0x6c62272e07bb0142ull;
    const auto mix = [&](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            a = (a ^ c[i]) * 1099511628211ull;
            // The added constant keeps the second stream from running in step with the first.
            b = (b ^ c[i]) * 1099511628211ull + 0x9e3779b97f4a7c15ull;
        }
    };
    // Takes the bytes as they lie in memory, so digests compare only between machines of the same
    // byte order.
    const auto mixInt = [&](int64_t v) { mix(&v, sizeof v); };
    mixInt(r.simulationVersion);
    mixInt(r.seed);
    mixInt(r.car);
    // The counts go in ahead of their lists, so that the end of one cannot pass for the start of
    // the next.
    mixInt(static_cast<int64_t>(r.frames.size()));
    const double largest = r.clock.maximumDeltaTime;
    for (const ReplayFrame& f : r.frames) {
        // Hashes the step the game would take, not the raw seconds: with a maximum of 0.25 and a
        // time scale of 1, frames of 0.3 s and 0.5 s both count as 0.25.
        const double step = std::min(f.seconds, largest) * static_cast<double>(f.timeScale);
        mix(&step, sizeof step);
        // Width in the upper half, height in the lower; the unsigned cast keeps a negative height
        // from spilling into the width.
        mixInt((static_cast<int64_t>(f.screenWidth) << 32) | static_cast<uint32_t>(f.screenHeight));
        mixInt(f.revival ? 1 : 0);
    }
    mixInt(static_cast<int64_t>(r.steering.size()));
    for (const int8_t s : r.steering) mix(&s, 1);
    return fmt::format("{:016x}{:016x}", a, b);
}

// Returns either a replay or the reason it was refused, never a partly filled replay. The bytes
// may hold anything, so each count and value is checked before it is used to allocate, index or
// narrow.
ReplayDecodeResult DecodeReplay(std::string_view bytes, const ReplayLimits& limits) {
    ReplayDecodeResult result;
    if (bytes.size() < sizeof kMagic + 1 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        result.error = bytes.size() < sizeof kMagic ? "the replay is truncated" : "this is not a replay";
        return result;
    }
    Reader in(bytes.substr(sizeof kMagic));
    const uint8_t format = in.Byte();
    // Tested before the length, because another format may lay out what follows differently.
    if (format != kFormat) {
        result.error = fmt::format("the replay is of format {}; this build reads format {}", format, kFormat);
        return result;
    }
    // The length and the checksum before anything else: a cut or altered file is told as such.
    const uint64_t length = in.Fixed(4);
    // Too short and too long are told apart first, so the checksum is only computed when the
    // length agrees. The least possible length is 4 + 9 = 13 bytes (magic, format, length,
    // checksum), which also keeps `length - 4` from wrapping around.
    if (in.ok() && bytes.size() < length)
        in.Fail(fmt::format("the replay is truncated: {} of its {} bytes", bytes.size(), length));
    else if (in.ok() && bytes.size() > length)
        in.Fail("the replay has bytes after its end");
    else if (in.ok() && (length < sizeof kMagic + 9 ||
                         static_cast<uint32_t>(Reader(bytes.substr(length - 4)).Fixed(4)) !=
                             Crc32(bytes.substr(0, length - 4))))
        in.Fail("the replay's checksum does not match its contents");
    if (!in.ok()) {
        result.error = in.error();
        return result;
    }
    Replay r;
    r.simulationVersion = static_cast<uint32_t>(in.Varint());
    const int64_t seed = in.Signed();
    const uint64_t secretBytes = in.Varint();
    if (in.ok() && secretBytes > kMaxSecretBytes) in.Fail("the replay's match secret is too long");
    // An overlong secret has already failed the reader, so none of it is read.
    for (uint64_t i = 0; in.ok() && i < secretBytes; ++i) r.secret.push_back(static_cast<char>(in.Byte()));
    r.score = in.Signed();
    const uint64_t car = in.Varint();
    r.clock.time = in.Double();
    r.clock.unscaledTime = in.Double();
    r.clock.fixedTime = in.Double();
    r.clock.realtime = in.Double();
    r.clock.fixedAccumulator = in.Double();
    r.clock.fixedDeltaTime = in.Float();
    r.clock.maximumDeltaTime = in.Float();
    const int64_t firstFrame = in.Signed();
    const int64_t targetFrameRate = in.Signed();
    const uint64_t frames = in.Varint();
    const uint64_t reads = in.Varint();
    // Stops here on a cut header, before the zeros that failed reads return are judged as values.
    if (!in.ok()) {
        result.error = in.error();
        return result;
    }
    // The header first: nothing is allocated for a replay that claims more than the limits.
    const auto& c = r.clock;
    // Seed, car and frame settings are still in 64 bits here, so a value too large is seen rather
    // than wrapped; they are narrowed only after all these checks.
    if (seed < INT32_MIN || seed > INT32_MAX) in.Fail("the replay's seed is out of range");
    if (car > 1000) in.Fail("the replay's car is out of range");
    if (r.score < 0 || r.score > (int64_t{1} << 40)) in.Fail("the replay's score is out of range");
    if (!Between(c.time, 0, 1e10) || !Between(c.unscaledTime, 0, 1e10) || !Between(c.fixedTime, 0, 1e10) ||
        !Between(c.realtime, 0, 1e10))
        in.Fail("the replay's start time is not a time");
    // The accumulator may hold one longest frame at the highest time scale, plus a second: with
    // 0.25 and a scale limit of 2, up to 1.5.
    if (!Between(c.fixedDeltaTime, 1e-3, 1) || !Between(c.maximumDeltaTime, c.fixedDeltaTime, 10) ||
        !Between(c.fixedAccumulator, 0, c.maximumDeltaTime * limits.maxTimeScale + 1))
        in.Fail("the replay's clock settings are out of range");
    if (firstFrame < 0 || firstFrame > INT32_MAX / 2 || targetFrameRate < -1 || targetFrameRate > 1000)
        in.Fail("the replay's frame settings are out of range");
    // Capped before the cast, or a huge unsigned count would turn negative and pass the limit.
    // Refusing 0 also keeps `frames - 1` below from wrapping.
    if (frames == 0 || static_cast<int64_t>(std::min<uint64_t>(frames, INT64_MAX)) > limits.maxFrames)
        in.Fail(fmt::format("the replay claims {} frames; at most {} are played", frames, limits.maxFrames));
    if (static_cast<int64_t>(std::min<uint64_t>(reads, INT64_MAX)) > limits.maxSteeringReads)
        in.Fail(fmt::format("the replay claims {} steering reads; at most {} are played", reads,
                            limits.maxSteeringReads));
    if (!in.ok()) {
        result.error = in.error();
        return result;
    }
    r.seed = static_cast<int32_t>(seed);
    r.car = static_cast<int>(car);
    r.clock.firstFrame = static_cast<int>(firstFrame);
    r.clock.targetFrameRate = static_cast<int>(targetFrameRate);

    r.frames.reserve(frames);
    double prevSeconds = 0;
    std::optional<int64_t> prevTicks = 0;
    float prevScale = 1.0f;
    int prevW = 0, prevH = 0;
    // Mirrors the encoder's loop; each entry yields one frame plus its repeats.
    while (r.frames.size() < frames && in.ok()) {
        const uint8_t op = in.Byte();
        if (!in.ok()) break;
        if (op & ~kKnownBits) {
            in.Fail(fmt::format("frame {} holds an unknown entry", r.frames.size() + 1));
            break;
        }
        ReplayFrame f;
        // Stands when the operation says the seconds are unchanged.
        f.seconds = prevSeconds;
        std::optional<int64_t> ticks = prevTicks;
        switch (op & 3) {
            case kSecondsSmall: {
                const auto d = static_cast<int8_t>(in.Byte());
                if (!prevTicks) in.Fail(fmt::format("frame {} holds a step from no clock tick", r.frames.size() + 1));
                // After a failure this works from 0 only to have a value; the loop ends before the
                // frame is used.
                ticks = prevTicks.value_or(0) + d;
                f.seconds = engine::ClockTicksToSeconds(*ticks);
                break;
            }
            case kSecondsTicks: {
                const int64_t t = in.Signed();
                ticks = t;
                // Ticks out of range become -1 s, which the check on the frame's length below
                // refuses. Screen sizes above kMaxScreen are marked with -1 in the same way.
                f.seconds = Between(static_cast<double>(t), 0, 1e13) ? engine::ClockTicksToSeconds(t) : -1;
                break;
            }
            case kSecondsRaw:
                f.seconds = in.Double();
                // Recomputed as the encoder does, so that both agree on whether a small step may
                // follow.
                ticks = AsTicks(f.seconds);
                break;
            default:
                break;
        }
        f.timeScale = (op & kScaleChanged) ? in.Float() : prevScale;
        if (op & kScreenChanged) {
            const uint64_t fw = in.Varint(), fh = in.Varint();
            f.screenWidth = fw <= kMaxScreen ? static_cast<int>(fw) : -1;
            f.screenHeight = fh <= kMaxScreen ? static_cast<int>(fh) : -1;
        } else {
            f.screenWidth = prevW;
            f.screenHeight = prevH;
        }
        f.revival = (op & kRevival) != 0;
        const uint64_t same = (op & kRun) ? in.Varint() : 0;
        if (!in.ok()) break;
        // Counted from 1, for the messages.
        const size_t index = r.frames.size() + 1;
        if (!Between(f.seconds, 0, limits.maxFrameSeconds))
            in.Fail(fmt::format("frame {} lasts {} s; a frame lasts 0 to {} s", index, f.seconds,
                                limits.maxFrameSeconds));
        else if (!Between(f.timeScale, 0, limits.maxTimeScale))
            in.Fail(fmt::format("frame {} has the time scale {}; it is 0 to {}", index, f.timeScale,
                                limits.maxTimeScale));
        else if (f.screenWidth < 1 || f.screenHeight < 1)
            in.Fail(fmt::format("frame {} has no valid screen size", index));
        else if (same >= frames - r.frames.size())
            in.Fail(fmt::format("frame {} repeats past the replay's {} frames", index, frames));
        if (!in.ok()) break;
        // By now `same` is known to fit: with 10 frames claimed and 7 read, this frame may repeat
        // at most twice.
        r.frames.push_back(f);
        // Only the first frame of a run carries the revival.
        f.revival = false;
        for (uint64_t k = 0; k < same; ++k) r.frames.push_back(f);
        prevSeconds = f.seconds;
        prevTicks = ticks;
        prevScale = f.timeScale;
        prevW = f.screenWidth;
        prevH = f.screenHeight;
    }

    r.steering.reserve(reads);
    while (in.ok() && r.steering.size() < reads) {
        const uint64_t v = in.Varint();
        const uint64_t n = v >> 2, code = v & 3;
        if (!in.ok()) break;
        // Code 3 stands for no steering value, an empty run is never written, and a run may not go
        // past the reads the header claimed.
        if (code > 2 || n == 0 || n > reads - r.steering.size()) {
            in.Fail(fmt::format("steering read {} is malformed", r.steering.size() + 1));
            break;
        }
        r.steering.insert(r.steering.end(), n, static_cast<int8_t>(static_cast<int>(code) - 1));
    }

    const uint64_t checkpoints = in.ok() ? in.Varint() : 0;
    // A checkpoint follows every kCheckpointFrames-th frame before the last one (the run ends
    // inside its last frame).
    const uint64_t wanted = (frames - 1) / kCheckpointFrames;
    if (in.ok() && checkpoints != wanted)
        in.Fail(fmt::format("the replay holds {} checkpoints; {} frames have {}", checkpoints, frames, wanted));
    if (in.ok()) {
        // The count has just been matched to the one the frames call for, so it is bounded by the
        // frame limit. If kCheckpointFrames were 100, 100 frames would need none and 101 would
        // need one.
        r.checkpoints.reserve(checkpoints);
        for (uint64_t k = 0; k < checkpoints && in.ok(); ++k) {
            ReplayCheckpoint cp;
            cp.clock = static_cast<uint32_t>(in.Fixed(4));
            cp.state = static_cast<uint32_t>(in.Fixed(4));
            r.checkpoints.push_back(cp);
        }
    }
    if (in.ok()) {
        in.Fixed(4);  // the checksum, checked above
        // The checksum must be the last thing left; bytes beyond it mean that the counts and the
        // contents disagree.
        if (in.ok() && in.left() != 0) in.Fail("the replay's contents end before its checksum");
    }
    if (!in.ok()) {
        result.error = in.error();
        return result;
    }
    result.replay = std::move(r);
    return result;
}

static_assert(std::string_view(VANTO_PHYSICS_SOURCE) == kPhysicsSource,
              "the build compiles another Bullet than kPhysicsSource names: bump kPhysicsRevision and "
              "set kPhysicsSource (game/run/Replay.h)");

// Explains a refusal, naming which parts of the version differ. Meant for a version other than
// kSimulationVersion: an equal one would leave the list of differences empty.
std::string SimulationVersionMismatch(uint32_t version) {
    const auto describe = [](uint32_t v) {
        if (v < 1000000) return std::to_string(v) + " (a build from before its maths and physics were named)";
        // Three decimal fields of one number: 3012007 reads as rules 3, maths 12, physics 7. Maths
        // and physics therefore have to stay below 1000.
        return std::to_string(v) + " (rules " + std::to_string(v / 1000000) + ", maths " +
               std::to_string(v / 1000 % 1000) + ", physics " + std::to_string(v % 1000) + ")";
    };
    std::string m = "the replay is of simulation version " + describe(version) +
                    "; this server simulates version " + describe(kSimulationVersion) + " with " + kPhysicsSource;
    // Smaller numbers carry no such fields, so there is nothing to compare part by part.
    if (version >= 1000000) {
        std::string differ;
        const auto add = [&](uint32_t a, uint32_t b, const char* what) {
            if (a == b) return;
            if (!differ.empty()) differ += ", ";
            differ += what;
        };
        add(version / 1000000, kRulesRevision, "rules");
        add(version / 1000 % 1000, kMathsRevision, "maths");
        add(version % 1000, kPhysicsRevision, "physics");
        m += ": its " + differ + " differ";
    }
    return m;
}

}  // namespace game
