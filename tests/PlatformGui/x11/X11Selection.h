#pragma once

// Reads the CLIPBOARD selection as another X client does, over a connection of its own: the
// targets the owner offers and the bytes of one target. The owner may be this very process, so
// the wait keeps Qt's event loop running while it polls for the answer. Throws when there is no
// X server or the owner does not answer in time.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace nuvlo::testing {

class X11SelectionReader {
public:
    X11SelectionReader() : connection_(xcb_connect(nullptr, nullptr), xcb_disconnect) {
        if (xcb_connection_has_error(connection_.get())) throw std::runtime_error("no X server for the selection reader");
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data;
        window_ = xcb_generate_id(connection_.get());
        xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection_.get());
    }

    QStringList targets() {
        const QByteArray data = convert("TARGETS");
        QStringList names;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(data.constData());
        for (std::size_t i = 0; i < std::size_t(data.size()) / sizeof(xcb_atom_t); ++i) names << atomName(atoms[i]);
        return names;
    }

    QByteArray read(const std::string& target) { return convert(target); }

private:
    xcb_atom_t atom(const std::string& name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_.get(), xcb_intern_atom(connection_.get(), 0, uint16_t(name.size()), name.c_str()), nullptr),
            std::free);
        if (!reply) throw std::runtime_error("cannot intern " + name);
        return reply->atom;
    }

    QString atomName(xcb_atom_t atom) {
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(connection_.get(), xcb_get_atom_name(connection_.get(), atom), nullptr), std::free);
        if (!reply) return {};
        return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    }

    QByteArray convert(const std::string& target) {
        xcb_connection_t* c = connection_.get();
        const xcb_atom_t property = atom("NUVLO_TEST_SELECTION");
        xcb_convert_selection(c, window_, atom("CLIPBOARD"), atom(target), property, XCB_CURRENT_TIME);
        xcb_flush(c);
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), std::free);
            if (!event) {
                QThread::msleep(5);
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->property == XCB_NONE) throw std::runtime_error("the clipboard owner refused " + target);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024 * 1024 / 4),
                                       nullptr),
                std::free);
            if (!reply) throw std::runtime_error("cannot read the converted " + target);
            return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
        }
        throw std::runtime_error("the clipboard owner did not answer for " + target);
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    xcb_window_t window_ = 0;
};

}  // namespace nuvlo::testing
