#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstring>

namespace PacketProcess {

// A text field of the unit record, N bytes wide: a stored text keeps its
// first N bytes (UTF-8) and the rest is zero; reading stops at the first zero
// byte. Assign a QString to store; call it, or convert it, to read.
template <int N> class FixedText
{
public:
    FixedText& operator=(const QString& text)
    {
        store(text.toUtf8());
        return *this;
    }
    QString operator()() const { return QString::fromUtf8(bytes()); }
    operator QString() const { return (*this)(); }

    // The stored bytes up to the first zero byte, as they go on the wire.
    QByteArray bytes() const
    {
        const void* zero = std::memchr(m_bytes.data(), 0, N);
        const int length = zero ? int(static_cast<const char*>(zero) - m_bytes.data()) : N;
        return QByteArray(m_bytes.data(), length);
    }
    void store(const QByteArray& raw)
    {
        m_bytes.fill(0);
        std::memcpy(m_bytes.data(), raw.constData(), size_t(qMin<qsizetype>(raw.size(), N)));
    }
    void clear() { m_bytes.fill(0); }
    bool isEmpty() const { return m_bytes[0] == 0; }
    static constexpr int width = N;

private:
    std::array<char, N> m_bytes{};
};

// A raw byte field (MAC, scramble key): always exactly N bytes, zero bytes
// included; a shorter value is filled up with zeros, a longer one cut.
template <int N> class FixedBytes
{
public:
    FixedBytes& operator=(const QByteArray& raw)
    {
        m_bytes.fill(0);
        std::memcpy(m_bytes.data(), raw.constData(), size_t(qMin<qsizetype>(raw.size(), N)));
        return *this;
    }
    QByteArray operator()() const { return QByteArray(m_bytes.data(), N); }
    operator QByteArray() const { return (*this)(); }
    quint8 at(int i) const { return quint8(m_bytes[size_t(i)]); }
    void clear() { m_bytes.fill(0); }
    static constexpr int width = N;

private:
    std::array<char, N> m_bytes{};
};

} // namespace PacketProcess
