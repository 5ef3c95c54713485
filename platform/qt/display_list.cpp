#include "platform/qt/display_list.h"

#include "platform/qt/painter_canvas.h"

#include <QImage>
#include <QPaintEngine>

#include <cstring>
#include <functional>
#include <list>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace halcyr::ui {

using Recording = gfx::RecordingCanvas;

namespace {

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
void mix(std::size_t& h, gfx::Point p) { mix(h, static_cast<std::size_t>(static_cast<std::uint32_t>(p.x)) << 32 | static_cast<std::uint32_t>(p.y)); }
void mix(std::size_t& h, gfx::Rect r)
{
    mix(h, gfx::Point { r.left, r.top });
    mix(h, gfx::Point { r.right, r.bottom });
}
void mix(std::size_t& h, gfx::Color c) { mix(h, static_cast<std::size_t>(c.r) << 16 | static_cast<std::size_t>(c.g) << 8 | c.b); }

std::size_t hash_call(const Recording::Call& call)
{
    std::size_t h = call.index();
    std::visit(
        [&h](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Recording::FillRect>) {
                mix(h, c.rect);
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::Line>) {
                mix(h, c.from);
                mix(h, c.to);
                mix(h, static_cast<std::size_t>(c.width));
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::DottedLine>) {
                mix(h, c.from);
                mix(h, c.to);
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::Polyline>) {
                for (gfx::Point p : c.points)
                    mix(h, p);
                mix(h, static_cast<std::size_t>(c.width));
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::Frame>) {
                mix(h, c.rect);
                mix(h, static_cast<std::size_t>(c.width));
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::Pixel>) {
                mix(h, c.at);
                mix(h, c.color);
            } else if constexpr (std::is_same_v<T, Recording::Bitmap>) {
                mix(h, static_cast<std::size_t>(c.id));
                mix(h, c.at);
            } else {
                mix(h, c.rect);
                mix(h, std::hash<std::string>()(c.text));
                mix(h, c.style.color);
                mix(h, static_cast<std::size_t>(c.style.font.height) << 16 | static_cast<std::size_t>(c.style.font.weight));
            }
        },
        call);
    return h;
}

// The pixels of a rectangle as the calls that reach it drew them, for
// rectangles that come back: an animation runs through a few frames, a
// blinking text through two states. Kept from the second time a drawing is
// seen, so that a one-off change costs no copy; the least recently used go
// first. A drawing whose first call is an opaque fill over the whole
// rectangle depends on nothing else, so it may be reused in any window.
class RenderMemo {
public:
    static constexpr qsizetype kMaxBytes = 384 * 1024;
    static constexpr qsizetype kMaxEntryBytes = 64 * 1024;

    struct Key {
        QRect rect;
        QImage::Format format = QImage::Format_Invalid;
        std::vector<Recording::Call> calls;
        std::size_t hash = 0;
        bool operator==(const Key& other) const
        {
            return hash == other.hash && rect == other.rect && format == other.format && calls == other.calls;
        }
    };
    // A drawing looked up in place: the calls of a recording that reach the
    // rectangle, without copying them.
    struct Probe {
        const QRect& rect;
        QImage::Format format;
        std::size_t hash;
        const std::vector<Recording::Call>& calls;
        const std::vector<std::size_t>& reaching;
        bool matches(const Key& k) const
        {
            if (hash != k.hash || rect != k.rect || format != k.format || reaching.size() != k.calls.size())
                return false;
            for (std::size_t i = 0; i < reaching.size(); ++i)
                if (!(calls[reaching[i]] == k.calls[i]))
                    return false;
            return true;
        }
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const Key& k) const { return k.hash; }
        std::size_t operator()(const Probe& p) const { return p.hash; }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a == b; }
        bool operator()(const Probe& p, const Key& k) const { return p.matches(k); }
        bool operator()(const Key& k, const Probe& p) const { return p.matches(k); }
    };

    static RenderMemo& instance()
    {
        static RenderMemo memo;
        return memo;
    }

    const QImage* find(const Probe& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return &it->second->second;
    }

    // Whether the drawing has been seen before; remembers it if not.
    bool seen_before(std::size_t hash)
    {
        if (m_seen.contains(hash))
            return true;
        if (m_seen.size() > 4096)
            m_seen.clear();
        m_seen.insert(hash);
        return false;
    }

    // Keeps a picture; gives it as kept (the newest always stays).
    const QImage* store(Key key, QImage image)
    {
        m_bytes += image.sizeInBytes();
        m_entries.emplace_front(std::move(key), std::move(image));
        m_index.emplace(m_entries.front().first, m_entries.begin());
        while (m_bytes > kMaxBytes && m_entries.size() > 1) {
            m_bytes -= m_entries.back().second.sizeInBytes();
            m_index.erase(m_entries.back().first);
            m_entries.pop_back();
        }
        return &m_entries.front().second;
    }

private:
    using Entry = std::pair<Key, QImage>;
    std::list<Entry> m_entries;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash, KeyEqual> m_index;
    std::unordered_set<std::size_t> m_seen;
    qsizetype m_bytes = 0;
};

// The format of a target image a kept picture copies back into exactly:
// one of the backing stores' usual kinds, drawn one to one.
std::optional<QImage::Format> memo_format(const QImage& target)
{
    if (target.devicePixelRatio() != 1.0)
        return std::nullopt;
    const QImage::Format format = target.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    return format;
}

// The same for the image a painter draws into, through a translation at
// most (RGB32 offscreen and on most framebuffers, premultiplied ARGB32
// under X).
std::optional<QImage::Format> memo_format(QPainter& painter)
{
    if (painter.deviceTransform().type() > QTransform::TxTranslate)
        return std::nullopt;
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image)
        return std::nullopt;
    return memo_format(*static_cast<const QImage*>(target));
}

// Copies a kept picture into the target image row by row, as drawImage
// would give it, without a painter: under a clip of several rectangles
// drawImage sends every row through span functions, and a clip of one
// rectangle for each copy costs more than the copy. `at` (in the target's
// pixels) lies in the region being painted, which Qt has already cut to what
// shows of the widget.
void copy_into(QImage& target, QPoint at, const QImage& picture)
{
    const QRect copied = QRect(at, picture.size()) & target.rect();
    if (copied.isEmpty())
        return;
    const qsizetype target_line = target.bytesPerLine();
    // Where a painter on the image writes: bits() could detach the image from it.
    uchar* to = const_cast<uchar*>(target.constBits()) + copied.top() * target_line + copied.left() * 4;
    const uchar* from = picture.constBits() + (copied.top() - at.y()) * picture.bytesPerLine() + (copied.left() - at.x()) * 4;
    for (int y = 0; y < copied.height(); ++y, to += target_line, from += picture.bytesPerLine())
        std::memcpy(to, from, static_cast<std::size_t>(copied.width()) * 4);
}

}

QRect call_bounds(const Recording::Call& call)
{
    return std::visit(
        [](const auto& c) -> QRect {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Recording::FillRect> || std::is_same_v<T, Recording::Frame>)
                return gfx::fill_bounds(c.rect);
            else if constexpr (std::is_same_v<T, Recording::Line>)
                return gfx::line_bounds(c.from, c.to, c.width);
            else if constexpr (std::is_same_v<T, Recording::Polyline>)
                return gfx::polyline_bounds(c.points, c.width);
            else if constexpr (std::is_same_v<T, Recording::DottedLine>)
                return gfx::line_bounds(c.from, c.to, 1);
            else if constexpr (std::is_same_v<T, Recording::Pixel>)
                return QRect(c.at.x, c.at.y, 1, 1);
            else if constexpr (std::is_same_v<T, Recording::Bitmap>)
                return gfx::bitmap_bounds(c.id, c.at);
            else
                return gfx::text_bounds(c.rect, c.text, c.style);
        },
        call);
}

void draw_call(gfx::Canvas& canvas, const Recording::Call& call) { Recording::draw(canvas, call); }

QRegion DisplayList::record(const View& view)
{
    Recording next;
    next.reserve(m_calls.calls().size());
    if (view)
        view(next);
    const auto& old_calls = m_calls.calls();
    const auto& new_calls = next.calls();
    std::vector<QRect> bounds;
    bounds.reserve(new_calls.size());
    QRegion changed;
    for (std::size_t i = 0; i < new_calls.size(); ++i) {
        const bool same = i < old_calls.size() && old_calls[i] == new_calls[i];
        bounds.push_back(same ? m_bounds[i] : call_bounds(new_calls[i]));
        if (same)
            continue;
        if (i < old_calls.size()) {
            // A sprite's next frame in its place: only where the frames differ.
            const auto* before = std::get_if<Recording::Bitmap>(&old_calls[i]);
            const auto* after = std::get_if<Recording::Bitmap>(&new_calls[i]);
            if (before && after && before->at == after->at) {
                if (const std::optional<QRect> differ = gfx::bitmap_difference(before->id, after->id)) {
                    changed += differ->translated(after->at.x, after->at.y);
                    continue;
                }
            }
            changed += m_bounds[i];
        }
        changed += bounds.back();
    }
    for (std::size_t i = new_calls.size(); i < old_calls.size(); ++i)
        changed += m_bounds[i];
    m_calls = std::move(next);
    m_bounds = std::move(bounds);
    return changed;
}

void DisplayList::replay(QPainter& painter, const QRegion& region) const { replay(painter, region, region.rectCount() > 1); }

void DisplayList::reaching(const QRect& rect, std::vector<std::size_t>& out) const
{
    out.clear();
    for (std::size_t i = 0; i < m_bounds.size(); ++i) {
        const QRect& b = m_bounds[i];
        if (b.left() <= rect.right() && rect.left() <= b.right() && b.top() <= rect.bottom() && rect.top() <= b.bottom())
            out.push_back(i);
    }
}

void DisplayList::replay(QPainter& painter, const QRegion& region, bool clip_each_rect) const
{
    gfx::PainterCanvas canvas(painter);
    // The view's own coordinates, as when each window painted into a
    // buffer of its own.
    canvas.set_text_origin({ 0, 0 });
    const auto& calls = m_calls.calls();
    const std::optional<QImage::Format> memo = memo_format(painter);
    std::vector<std::size_t> reaching_calls;
    for (const QRect& rect : region) {
        reaching(rect, reaching_calls);
        if (memo) {
            if (const QImage* kept = kept_picture(*memo, rect, reaching_calls)) {
                auto* target = static_cast<QImage*>(painter.paintEngine()->paintDevice());
                copy_into(*target, painter.deviceTransform().map(rect.topLeft()), *kept);
                continue;
            }
        }
        // Rectangle by rectangle: under a rectangular clip Qt fills and
        // copies rows directly, where a clip of several rectangles sends
        // every row through its span functions (and large ones to a thread
        // pool). A call reaching two rectangles must not draw twice over
        // the pixels of either.
        if (clip_each_rect)
            painter.setClipRect(rect);
        canvas.set_region(rect);
        for (std::size_t i : reaching_calls)
            draw_call(canvas, calls[i]);
    }
}

QRegion DisplayList::copy_kept(QImage& target, QPoint origin, const QRegion& region) const
{
    const std::optional<QImage::Format> format = memo_format(target);
    if (!format)
        return region;
    QRegion rest;
    std::vector<std::size_t> reaching_calls;
    for (const QRect& rect : region) {
        reaching(rect, reaching_calls);
        if (const QImage* kept = kept_picture(*format, rect, reaching_calls))
            copy_into(target, origin + rect.topLeft(), *kept);
        else
            rest += rect;
    }
    return rest;
}

const QImage* DisplayList::kept_picture(QImage::Format format, const QRect& rect, const std::vector<std::size_t>& reaching) const
{
    const auto& calls = m_calls.calls();
    if (reaching.empty() || static_cast<qsizetype>(rect.width()) * rect.height() * 4 > RenderMemo::kMaxEntryBytes)
        return nullptr;
    const auto* ground = std::get_if<Recording::FillRect>(&calls[reaching.front()]);
    if (!ground || !gfx::fill_bounds(ground->rect).contains(rect))
        return nullptr;
    std::size_t h = 0;
    mix(h, gfx::Rect { rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1 });
    for (std::size_t i : reaching)
        mix(h, hash_call(calls[i]));
    RenderMemo& memo = RenderMemo::instance();
    if (const QImage* kept = memo.find({ rect, format, h, calls, reaching }))
        return kept;
    if (!memo.seen_before(h))
        return nullptr;
    RenderMemo::Key key { rect, format, {}, h };
    key.calls.reserve(reaching.size());
    for (std::size_t i : reaching)
        key.calls.push_back(calls[i]);
    // Drawn in the target's own format, the picture has the very pixels
    // drawing into the target gives.
    QImage image(rect.size(), format);
    {
        // Painted through a second image on the same pixels: an image keeps
        // the paint engine it was painted with (about 2 KB) as long as it
        // lives, and this one is kept.
        QImage pixels(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        QPainter p(&pixels);
        p.translate(-rect.topLeft());
        gfx::PainterCanvas canvas(p);
        canvas.set_text_origin({ 0, 0 });
        for (std::size_t i : reaching)
            draw_call(canvas, calls[i]);
    }
    return memo.store(std::move(key), std::move(image));
}

void DisplayList::clear()
{
    m_calls.clear();
    m_bounds.clear();
}

QRect DisplayList::bounding_rect() const
{
    QRect all;
    for (const QRect& r : m_bounds)
        all |= r;
    return all;
}

QStringList DisplayList::texts() const
{
    QStringList out;
    for (const Recording::Call& c : m_calls.calls())
        if (const auto* t = std::get_if<Recording::Text>(&c))
            out.append(QString::fromUtf8(t->text.data(), static_cast<qsizetype>(t->text.size())));
    return out;
}

}
