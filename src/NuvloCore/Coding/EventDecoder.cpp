/*
 * Drives typed decoding from JSON parser events. A stack of frames pairs each value in progress
 * with its sink and target: a key or array element pushes a frame, the value's events go to the
 * top frame, and the finished value pops it. When a frame's sink has a finish function, the events
 * build a value tree instead, which that function then decodes. Any refusal sets the parser's
 * error code and ends the run, so the caller learns only whether the whole text was decoded.
 */
#include "NuvloCore/Coding/EventDecoder.h"

#include <boost/json/array.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value_stack.hpp>

#include <exception>

#include "NuvloCore/Coding/NumberText.h"

namespace nuvlo::core::coding::events {

namespace json = boost::json;

namespace {

bool accept(Frame&) { return true; }
bool acceptScalar(Frame&, const Scalar&) { return true; }
// The null target is fine because no function of skipSink touches its frame's target.
bool skipNext(Frame&, FrameStack& frames) { return frames.push(skipSink, nullptr); }
bool skipMember(Frame&, std::string_view, FrameStack& frames) { return frames.push(skipSink, nullptr); }

// Deep enough for any document peers send; deeper ones go through the value tree, which knows
// the coding path to report at the decoder's own nesting limit. Each level holds at most two
// frames, so the frame stack never fills.
constexpr std::size_t kEventNestingDepth = 64;
// With a depth of 64 this asks for 130 frames, within the capacity of 160. Raising the depth past
// 79 needs a larger stack.
static_assert(2 * kEventNestingDepth + 2 <= FrameStack::kCapacity);
static_assert(kEventNestingDepth + 2 < kMaxNestingDepth);

class EventHandler {
public:
    // The parser reads these four limits from its handler type, so they must keep these names.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // The temp buffer is the tree stack's first storage and must outlive the handler. Pushing the
    // root cannot fail, as the frame stack is still empty.
    EventHandler(const Sink& root, void* target, unsigned char* temp, std::size_t size) : tree_({}, temp, size) {
        frames_.push(root, target);
    }

    bool on_document_begin(json::error_code&) { return true; }
    // The root's frame must have been popped by now, or its value was never completed.
    bool on_document_end(json::error_code& error) { return frames_.empty() || refuse(error); }

    bool on_object_begin(json::error_code& error) { return beginContainer(&Sink::beginObject, error); }
    bool on_object_end(std::size_t size, json::error_code& error) {
        // This folds the last size members on the tree stack into one object. It has to come
        // before endContainer, which may release the finished tree.
        if (captureDepth_ > 0) tree_.push_object(size);
        return endContainer(&Sink::endObject, error);
    }
    bool on_array_begin(json::error_code& error) { return beginContainer(&Sink::beginArray, error); }
    bool on_array_end(std::size_t size, json::error_code& error) {
        if (captureDepth_ > 0) tree_.push_array(size);
        return endContainer(&Sink::endArray, error);
    }
    bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
        if (captureDepth_ > 0) {
            tree_.push_chars(part);
        } else {
            pending_.append(part.data(), part.size());
        }
        return true;
    }
    bool on_key(json::string_view key, std::size_t, json::error_code& error) {
        if (captureDepth_ > 0) {
            tree_.push_key(key);
            return true;
        }
        const std::string_view name = whole(key);
        // The top frame is the open object's. Its sink pushes the member's frame, which the next
        // value event will find on top; the reference stays valid because the stack's storage is a
        // fixed array.
        Frame& frame = frames_.top();
        const bool pushed = frame.sink->key != nullptr && frame.sink->key(frame, name, frames_);
        // Cleared only after the sink has run, since name may be a view of this buffer.
        pending_.clear();
        return pushed || refuse(error);
    }
    bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
        if (captureDepth_ > 0) {
            tree_.push_chars(part);
        } else {
            pending_.append(part.data(), part.size());
        }
        return true;
    }
    bool on_string(json::string_view text, std::size_t, json::error_code& error) {
        if (captureDepth_ > 0) {
            tree_.push_string(text);
            return true;
        }
        Scalar value{.kind = Scalar::Kind::string, .text = whole(text)};
        const bool decoded = scalar(value, error);
        pending_.clear();
        return decoded;
    }
    bool on_number_part(json::string_view part, json::error_code&) {
        // Collected during a capture as well, because on_double needs the number's full text in
        // both cases.
        numberText_.append(part.data(), part.size());
        return true;
    }
    bool on_int64(std::int64_t number, json::string_view, json::error_code& error) {
        // An integer needs no text, but pieces left here would be put in front of the next
        // number's.
        numberText_.clear();
        if (captureDepth_ > 0) {
            tree_.push_int64(number);
            return true;
        }
        return scalar(Scalar{.kind = Scalar::Kind::int64, .int64 = number}, error);
    }
    bool on_uint64(std::uint64_t number, json::string_view, json::error_code& error) {
        numberText_.clear();
        if (captureDepth_ > 0) {
            tree_.push_uint64(number);
            return true;
        }
        return scalar(Scalar{.kind = Scalar::Kind::uint64, .uint64 = number}, error);
    }
    bool on_double(double number, json::string_view last, json::error_code& error) {
        std::string_view text(last.data(), last.size());
        // Earlier pieces are joined with the last: "12." and "5" give "12.5". The text may then
        // view numberText_, which is why that is cleared only after exactDouble has read it.
        if (!numberText_.empty()) {
            numberText_.append(text);
            text = numberText_;
        }
        number = exactDouble(number, text);
        numberText_.clear();
        if (captureDepth_ > 0) {
            tree_.push_double(number);
            return true;
        }
        return scalar(Scalar{.kind = Scalar::Kind::number, .number = number}, error);
    }
    bool on_bool(bool flag, json::error_code& error) {
        if (captureDepth_ > 0) {
            tree_.push_bool(flag);
            return true;
        }
        return scalar(Scalar{.kind = Scalar::Kind::boolean, .flag = flag}, error);
    }
    bool on_null(json::error_code& error) {
        if (captureDepth_ > 0) {
            tree_.push_null();
            return true;
        }
        return scalar(Scalar{.kind = Scalar::Kind::null}, error);
    }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

private:
    static bool refuse(json::error_code& error) {
        // A handler that returns false must also set the error. Which code it is makes no
        // difference, as decode only tests whether there is one.
        error = json::make_error_code(json::error::exception);
        return false;
    }

    // Text that came in parts is joined with its last one.
    std::string_view whole(json::string_view last) {
        // Text that came in one piece is passed on as a view, without a copy. A joined result
        // views pending_ and lasts only until that is changed.
        if (pending_.empty()) return {last.data(), last.size()};
        pending_.append(last.data(), last.size());
        return pending_;
    }

    // The frame that takes the value now beginning: in an array, a new element's; an optional
    // holding a value gives way to the value's own.
    Frame* valueFrame(bool isNull) {
        if (frames_.empty()) return nullptr;
        Frame* frame = &frames_.top();
        // An open frame on top here means an array awaiting its next element; a root or member
        // frame is not open yet and takes the value itself.
        if (frame->open) {
            if (frame->sink->element == nullptr || !frame->sink->element(*frame, frames_)) return nullptr;
            frame = &frames_.top();
        }
        // Null stays with the outermost optional, which resets itself. For any other value the
        // same frame is rewritten, not a new one pushed, and the loop goes on in case the
        // contained value's sink unwraps too.
        if (!isNull) {
            while (frame->sink->unwrap != nullptr) frame->sink->unwrap(*frame);
        }
        return frame;
    }

    using ContainerStep = bool (*Sink::*)(Frame&);  // &Sink::beginObject and the like

    // An object or array begins: inside a value being built as a tree it only goes one level
    // deeper; a frame that wants a tree starts one; any other frame must take the container.
    bool beginContainer(ContainerStep begin, json::error_code& error) {
        if (captureDepth_ > 0) {
            ++captureDepth_;
            return true;
        }
        Frame* frame = valueFrame(false);
        if (frame == nullptr) return refuse(error);
        // The frame stays on top, unopened, while the tree is built, so that endCapture finds it
        // there.
        if (frame->sink->finish != nullptr) {
            beginCapture();
            captureDepth_ = 1;
            return true;
        }
        // An unset entry refuses the container, as when a string's sink meets an object.
        if (frame->sink->*begin == nullptr || !(frame->sink->*begin)(*frame)) return refuse(error);
        frame->open = true;
        return true;
    }
    // Its end (already pushed onto the tree when one is being built).
    bool endContainer(ContainerStep end, json::error_code& error) {
        // For a captured [[1]] the depth goes 1, 2, 1, 0: the inner end only lowers it, and the
        // outer one hands over the tree.
        if (captureDepth_ > 0) return --captureDepth_ > 0 || endCapture(error);
        Frame& frame = frames_.top();
        // There is no null test here, so a sink that sets a begin entry must set the matching end
        // entry too.
        if (!(frame.sink->*end)(frame)) return refuse(error);
        frames_.pop();
        return true;
    }

    bool scalar(const Scalar& value, json::error_code& error) {
        Frame* frame = valueFrame(value.kind == Scalar::Kind::null);
        if (frame == nullptr) return refuse(error);
        // A lone scalar is a whole tree by itself, so the capture starts and ends here and
        // captureDepth_ stays 0.
        if (frame->sink->finish != nullptr) {
            beginCapture();
            pushScalar(value);
            return endCapture(error);
        }
        if (frame->sink->scalar == nullptr || !frame->sink->scalar(*frame, value)) return refuse(error);
        frames_.pop();
        return true;
    }

    void pushScalar(const Scalar& value) {
        switch (value.kind) {
            case Scalar::Kind::null: tree_.push_null(); break;
            case Scalar::Kind::boolean: tree_.push_bool(value.flag); break;
            case Scalar::Kind::int64: tree_.push_int64(value.int64); break;
            case Scalar::Kind::uint64: tree_.push_uint64(value.uint64); break;
            case Scalar::Kind::number: tree_.push_double(value.number); break;
            case Scalar::Kind::string: tree_.push_string(value.text); break;
        }
    }

    // Values of coders written against ValueReader are built as trees in one arena for the
    // whole decode, as the tree decoder does for the whole document.
    void beginCapture() { tree_.reset(json::storage_ptr(&arena_)); }

    // Releases the finished tree and lets the frame's sink decode it. A standard exception from
    // the coder becomes a refusal, and the frame is popped either way, after its last use.
    bool endCapture(json::error_code& error) {
        const json::value value = tree_.release();
        Frame& frame = frames_.top();
        bool decoded = false;
        try {
            decoded = frame.sink->finish(frame, value);
        } catch (const std::exception&) {
            // The tree decoder reports it, in the order it reads the fields.
        }
        frames_.pop();
        return decoded || refuse(error);
    }

    FrameStack frames_;
    // Declared before tree_ so that it is destroyed after it. It frees memory only on destruction,
    // so captures add up over one decode.
    json::monotonic_resource arena_;
    json::value_stack tree_;
    int captureDepth_ = 0;
    // Keys and strings can share this buffer because each clears it before the other begins.
    std::string pending_;
    std::string numberText_;
};

}  // namespace

// Reads past a value of any shape, nested ones included, since its members and elements get this
// same sink. With finish unset, no tree is built for what is skipped.
const Sink skipSink{.scalar = &acceptScalar,
                    .beginObject = &accept,
                    .key = &skipMember,
                    .endObject = &accept,
                    .beginArray = &accept,
                    .element = &skipNext,
                    .endArray = &accept};

bool decode(std::string_view text, const Sink& root, void* target) {
    json::parse_options options;
    options.max_depth = kEventNestingDepth;
    // Declared before the parser, whose handler keeps using it until destroyed.
    unsigned char temp[BOOST_JSON_STACK_BUFFER_SIZE];
    json::basic_parser<EventHandler> parser(options, root, target, temp, sizeof temp);
    json::error_code error;
    // Passing false says that no more input follows, so a text that breaks off midway is an error
    // and not a pause.
    const std::size_t consumed = parser.write_some(false, text.data(), text.size(), error);
    // The length test catches trailing text: "{} x" parses without an error but leaves the x
    // unconsumed.
    return !error && consumed == text.size() && parser.done();
}

}  // namespace nuvlo::core::coding::events
