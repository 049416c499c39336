#pragma once
// UTF-8 text gathered for a file, a piece at a time.
#include <QByteArray>
#include <QByteArrayView>
#include <string>

namespace qm {

// Appending is a plain copy: an export makes millions of small appends, and
// QByteArray's went through its general insert.
class Utf8Text {
public:
    Utf8Text& operator+=(QByteArrayView s)
    {
        m_text.append(s.data(), std::size_t(s.size()));
        return *this;
    }
    Utf8Text& operator+=(const QByteArray& s) { return *this += QByteArrayView(s); }
    Utf8Text& operator+=(const char* s)
    {
        m_text.append(s);
        return *this;
    }
    Utf8Text& operator+=(char c)
    {
        m_text.push_back(c);
        return *this;
    }
    qsizetype size() const { return qsizetype(m_text.size()); }
    const char* data() const { return m_text.data(); }
    char* data() { return m_text.data(); }
    void resize(qsizetype size) { m_text.resize(std::size_t(size)); }
    // Empties the text, keeping its room.
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};

} // namespace qm
