// The AI session window with a long conversation: 1,000 messages (captures of one to nine
// images, replies with formatted text, links, icons, toggle lists, failed rows), offscreen.
// Times the first paint from the moment the conversation is in the store, then scrolls from the
// newest message to the oldest in wheel-sized steps and times every frame (the scroll, the rows
// built on the way, the repaint).
//
//   bench_AISessionScrollBenchmark [messages=1000] [step=120]
//
// Targets: first paint under 150 ms, no frame over 16 ms. The last lines are the ratios to them.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/AISession/AISessionView.h"
#include "Nuvlo_Capture/AISession/ConversationListView.h"
#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"

namespace {

using Message = nuvlo::core::AIAgentConversationSession::Message;
using Element = nuvlo::core::CardElement;
using nuvlo::store::NuvloStore;
// The conversation is stored under this id and the view is given the same id, so both uses must
// stay equal for the view to show these messages.
constexpr const char* kAgent = "bench-agent";

Element textElement(const std::string& text) { return Element{Element::TextElement::withText("t", text)}; }

// Builds a message from its index alone, so every run measures the same conversation. The index
// modulo 5 picks the kind: of 1,000 messages, 200 are captures, 400 text replies, 200 cards with
// icon, toggle list and image, and 200 notices. Message 0 replies to "m--1", an id that no message
// in the list has.
Message conversationMessage(int index) {
    Message message;
    message.messageID = "m-" + std::to_string(index);
    message.replyToMessageID = "m-" + std::to_string(index - 1);
    const std::string n = std::to_string(index);
    switch (index % 5) {
        case 0: {  // a capture of one to nine images
            message.authorType = Message::AuthorType::user;
            message.medias = std::vector<Message::Media>{};
            // Captures come at multiples of 5, and 5 shares no factor with 9, so all counts from
            // one to nine occur: message 5 gets 6 images, message 10 gets 2, message 45 gets 1.
            const int count = 1 + index % 9;
            for (int i = 0; i < count; ++i) {
                message.medias->push_back(Message::Media::url("https://cdn.nuvlo.test/captures/" + n + "-" +
                                                              std::to_string(i) + ".png?width=1600&height=" +
                                                              std::to_string(900 + 40 * i)));
            }
            // Every tenth capture drops the links built above for one picture held in memory, 2560
            // * 1600 * 4 = 16,384,000 bytes. A list of 1,000 messages has 20 of them, about 328
            // MB, which matters when raising the message count.
            if (index % 50 == 0) {
                auto pixels = std::make_shared<nuvlo::core::RGBAImage>();
                pixels->width = 2560;
                pixels->height = 1600;
                pixels->bytes.assign(std::size_t(2560) * 1600 * 4, 200);
                message.medias = std::vector<Message::Media>{Message::Media::image(pixels)};
            }
            // Only multiples of 5 get here, so this marks every seventh capture: 0, 35, 70 and so
            // on.
            if (index % 35 == 0) message.status = Message::Status::error;
            break;
        }
        case 1:
        case 3: {  // a reply with formatted text and a link
            message.authorType = Message::AuthorType::assistant;
            nuvlo::core::ActionCard card;
            card.id = "c-" + n;
            card.elements.push_back(textElement("Filed **capture " + n + "** as a post in *Team captures*.\n"
                                                "- due `Tuesday`\n- owner: Alice\n[Open the post](https://app.nuvlo.test/p/" +
                                                n + ")"));
            message.actionCards.push_back(card);
            break;
        }
        case 2: {  // icons, a group, a toggle list and an image on a card
            message.authorType = Message::AuthorType::assistant;
            Element::IconElement icon;
            icon.id = "i";
            icon.args = Element::IconArgs{std::string("check"), std::string("green"), std::nullopt};
            Element::GroupElement group;
            group.id = "g";
            group.children = {Element{icon}, textElement("Recognised the text of the capture")};
            Element::ToggleListElement toggle;
            toggle.id = "tl";
            // The flag is true for one in four of these cards: messages 2, 22 and 42, but not 7,
            // 12 or 17.
            toggle.args = Element::ToggleListElement::Args{index % 4 == 2, std::string("Recognised text")};
            toggle.children = std::vector<Element>{textElement("Invoices are due next Tuesday. Capture " + n)};
            nuvlo::core::ActionCard card;
            card.id = "c-" + n;
            card.elements = {Element{group}, Element{toggle},
                             Element{Element::ImageElement{Element::AirImageElement::withURLString(
                                 "https://cdn.nuvlo.test/r/" + n + ".png?width=800&height=500&x-oss-process=image/resize,w_2000")}}};
            message.actionCards.push_back(card);
            break;
        }
        default: {  // a system notice
            message.authorType = Message::AuthorType::system;
            nuvlo::core::ActionCard card;
            card.id = "c-" + n;
            card.elements.push_back(textElement("Conversation note " + n));
            message.actionCards.push_back(card);
            // Among the notices (4, 9, 14, ...) this hits 14, 49, 84, again one in 35 messages.
            if (index % 7 == 0) message.status = Message::Status::error;
            break;
        }
    }
    return message;
}

// Takes its own copy, so sorting leaves the caller's frames in the order they were measured. The
// rank is rounded down without interpolation: for four values, 0.5 gives index 2, the upper of the
// middle two. The clamp keeps a fraction of 1 inside the vector.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The count must not be negative, since it is converted to an unsigned size for the reserve
    // below. Text that is not a number becomes 0.
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int step = argc > 2 ? std::atoi(argv[2]) : 120;

    // Declared before the defaults and the store that use it, so the folder is removed only after
    // both are gone.
    QTemporaryDir settings;
    nuvlo::platform::UserDefaults defaults{settings.path().toStdString()};
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    NuvloStore store(nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                      "https://127.0.0.1:9", {}, [] {}),
                     services, NuvloStore::Settings{&defaults});
    nuvlo::core::UserInfo user;
    user.user.id = "u-bench";
    user.user.name = "Bench";
    store.userInfo.set(NuvloStore::UserInfoState::loaded(user));

    // Built before the clock starts, so making the strings and pixels is not part of the first
    // paint. Copying the vector into the store is.
    std::vector<Message> messages;
    messages.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) messages.push_back(conversationMessage(i));

    nuvlo::capture::AISessionServices sessionServices;
    // A plain pointer: the store has to outlive the view, which the order of declaration in main
    // ensures.
    sessionServices.nuvloStore = &store;
    sessionServices.agentConfigID = kAgent;

    // First paint: from the conversation arriving in the store to the window painted with it.
    QElapsedTimer clock;
    clock.start();
    store.aiAgentState.modify([&](auto& state) {
        state.conversationMessages[kAgent] = orvane::essentials::Loadable<std::vector<Message>>::loaded(messages);
        // Marks the conversation as complete, so the messages above are all there is to scroll
        // through.
        state.hasMoreConversationMessages[kAgent] = false;
    });
    // Constructed after the store is filled and with the clock running, so the first paint
    // includes building the window and its first rows.
    nuvlo::capture::AISessionView view(std::move(sessionServices));
    view.resize(480, 700);
    view.show();
    // Lets the events queued by showing the window run first; repaint then paints at once instead
    // of queuing an update, so the painting is finished when the clock is read.
    QApplication::processEvents();
    view.repaint();
    const double firstPaint = double(clock.nsecsElapsed()) / 1e6;

    // Scrolling from the newest message to the oldest.
    auto* list = view.list();
    QScrollBar* bar = list->verticalScrollBar();
    std::vector<double> frames;
    int guard = 0;
    // The bar at 0 is not enough to stop, because rows may still be unbuilt at that point; the
    // loop also waits until every message has its row. The guard ends it after 100,000 passes if
    // that never happens, for instance with a step of 0.
    while ((bar->value() > 0 || list->builtCount() < list->messageCount()) && guard++ < 100000) {
        clock.restart();
        // The value is read afresh on each pass, as rows built on the way can change the bar's
        // range. The last step is cut short: from 50 with a step of 120 it goes to 0. Once at 0,
        // setting it again does nothing, and the pass only runs pending events and repaints.
        bar->setValue(std::max(0, bar->value() - step));
        QApplication::processEvents();
        view.repaint();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // A short conversation that fits the window and is fully built yields no frames, and the end
    // iterator must not be dereferenced.
    const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());

    // Fewer rows built than messages means the guard ended the scroll, so the frame figures cover
    // only part of the list.
    std::printf("messages: %d, rows built: %d, frames: %zu (step %d px)\n", list->messageCount(), list->builtCount(),
                frames.size(), step);
    std::printf("first paint: %.1f ms (target 150 ms)\n", firstPaint);
    std::printf("frame median: %.2f ms, p95: %.2f ms, worst: %.2f ms (target 16 ms)\n", percentile(frames, 0.5),
                percentile(frames, 0.95), worst);
    // A ratio of up to 1.00 meets the target: 120 ms prints 0.80, and a worst frame of 24 ms
    // prints 1.50 below. A missed target does not change the exit code.
    std::printf("first paint / 150 ms: %.2f\n", firstPaint / 150.0);
    std::printf("worst frame / 16 ms: %.2f\n", worst / 16.0);
    return 0;
}
