/*
 * Judges an archive's members one at a time and turns the first fault into a message. Add counts
 * the member into the tally, then looks at its name, and records the fault together with the
 * member's name. Describe reads both back, with the limits and the kind, so it is of use only
 * after Add has returned false. The kind is held by reference, so its row must outlive the check.
 */
#include "ReceivedArchive.h"

#include "BoundedText.h"
#include "OzfNames.h"

#include <cstdio>
#include <cstring>

bool ReceivedArchiveCheck::Add(const char* storedName, uint32_t recordedLength) {
    if (m_fault != ReceivedFault::None)
        return false;
    if (storedName == nullptr)
        storedName = "";
    // The limits come before the name, so a member that breaks both is reported for the limit. A
    // name with a slash, backslash or colon then counts as being in a folder, while any other
    // unsafe name is put down as not of the kind.
    if (!m_tally.Add(recordedLength))
        m_fault = m_tally.Size() == ozf::ArchiveSize::TooManyMembers ? ReceivedFault::TooManyMembers
                                                                     : ReceivedFault::TooLarge;
    else if (std::strpbrk(storedName, "\\/:") != nullptr || !ozf::IsSafeRelativeName(storedName))
        m_fault = std::strpbrk(storedName, "\\/:") != nullptr ? ReceivedFault::InAFolder
                                                              : ReceivedFault::NotOfTheKind;
    else if (!KindInstalls(m_kind, storedName))
        m_fault = ReceivedFault::NotOfTheKind;
    if (m_fault == ReceivedFault::None)
        return true;
    CopyTextCut(m_member, sizeof m_member, storedName); // only shown in the message
    return false;
}

void ReceivedArchiveCheck::Describe(char* out, size_t cap) const {
    char text[512] = "";
    switch (m_fault) {
    case ReceivedFault::None:
        break;
    case ReceivedFault::TooManyMembers:
        std::snprintf(text, sizeof text,
                      "The received file holds more than %lu files. Nothing was installed.",
                      static_cast<unsigned long>(m_limits.maxMembers));
        break;
    case ReceivedFault::TooLarge:
        // The shift turns bytes into whole MiB and drops the rest: a limit of 1,572,864 bytes
        // would be shown as 1.
        std::snprintf(text, sizeof text,
                      "The files of the received file come to more than %llu MiB. Nothing was "
                      "installed.",
                      static_cast<unsigned long long>(m_limits.maxBytes >> 20));
        break;
    case ReceivedFault::InAFolder:
        std::snprintf(text, sizeof text,
                      "The received file holds \"%s\" in a folder, but a %s file is installed "
                      "without folders. Nothing was installed.",
                      m_member, m_kind.listLabel);
        break;
    case ReceivedFault::NotOfTheKind:
        // The rule of the kind picks the wording: one sort excludes programs, the other names the
        // two extensions it takes.
        if (m_kind.types == KindTypes::AnyButPrograms)
            std::snprintf(text, sizeof text,
                          "The received file holds \"%s\", a program, which a %s file never "
                          "holds. Nothing was installed.",
                          m_member, m_kind.listLabel);
        else
            std::snprintf(text, sizeof text,
                          "The received file holds \"%s\", but a %s file comes only as %s and %s "
                          "files. Nothing was installed.",
                          m_member, m_kind.listLabel, m_kind.extension, kAttachedTextExtension);
        break;
    }
    CopyTextCut(out, cap, text); // a message: cut to fit
}
