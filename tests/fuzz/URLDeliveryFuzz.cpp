// The messages of the per-user delivery socket as its listener reads them,
// the bytes arriving in reads of any size. Besides not crashing: the
// arguments do not depend on how the bytes were cut into reads, a message is
// refused exactly when it states more than the limit, and the arguments read
// are the ones the sender's encoding of them gives back.
// Input: one byte that sizes the reads (1 to 256 bytes), then the bytes sent.

#include "platform/system/URLDelivery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using kx::system::delivery::ReceivedMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype step = qsizetype(data[0]) + 1;
    const QByteArray sent(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const ReceivedMessage whole = kx::system::delivery::readMessage(sent);

    // The listener reads until the message is whole or refused.
    QByteArray received;
    ReceivedMessage message;
    for (qsizetype at = 0; at < sent.size() && message.state == ReceivedMessage::State::Incomplete; at += step) {
        received += sent.mid(at, step);
        message = kx::system::delivery::readMessage(received);
    }
    if (message.state != whole.state || message.arguments != whole.arguments)
        std::abort();

    if (sent.size() >= 4) {
        const quint32 length = (quint32(quint8(sent[0])) << 24) | (quint32(quint8(sent[1])) << 16)
                               | (quint32(quint8(sent[2])) << 8) | quint32(quint8(sent[3]));
        if ((whole.state == ReceivedMessage::State::TooLong) != (length > kx::system::delivery::kMaximumMessage))
            std::abort();
    }
    if (whole.state == ReceivedMessage::State::Complete) {
        const ReceivedMessage again = kx::system::delivery::readMessage(kx::system::delivery::encodeMessage(whole.arguments));
        if (again.state != ReceivedMessage::State::Complete || again.arguments != whole.arguments)
            std::abort();
    }
    return 0;
}
