/*
 * Converts each backend enum to and from the exact member-name strings stored in records. Each
 * enum has an EnumNames specialisation whose array lists the names in declaration order, so an
 * array index equals the member's underlying value. enumName indexes by value, and enumFromName
 * scans the array for a case-sensitive match and returns none when nothing matches.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kelvadon {

// Stored as the bare member name, exactly as spelled here.
enum class ReviewState { draft, reviewing, reworking, approved, abandoned };
enum class ReviewerStatus { pending, inProgress, approved, changesRequested, observing };
enum class AgentStatus { pending, running, completed, failed };
enum class ReviewUserRole { author, owner, reviewer, observer };
enum class AnnotationType { comment, defect };
enum class ModelVendor { unknown, anthropic, xai };
enum class NotificationType {
    reviewCreated,
    reviewStarted,
    reworkRequested,
    reworkSubmitted,
    reviewApproved,
    reviewAbandoned,
    annotationAdded,
    reviewerStatusChanged
};

// Declared but never defined, so calling enumName or enumFromName for an enum without a name list
// fails at compile time.
template<typename E>
struct EnumNames;

// std::array deduces both the element type and the count from the string literals, so each list is
// exactly as long as the names given.
#define KELVADON_ENUM_NAMES(E, ...)                                                                                    \
    template<>                                                                                                         \
    struct EnumNames<E> {                                                                                              \
        static constexpr std::array names{__VA_ARGS__};                                                                \
    };

// Each list must follow its enum's declaration order; reordering one without the other would read
// and write the wrong names.
KELVADON_ENUM_NAMES(ReviewState, "draft", "reviewing", "reworking", "approved", "abandoned")
KELVADON_ENUM_NAMES(ReviewerStatus, "pending", "inProgress", "approved", "changesRequested", "observing")
KELVADON_ENUM_NAMES(AgentStatus, "pending", "running", "completed", "failed")
KELVADON_ENUM_NAMES(ReviewUserRole, "author", "owner", "reviewer", "observer")
KELVADON_ENUM_NAMES(AnnotationType, "comment", "defect")
KELVADON_ENUM_NAMES(ModelVendor, "unknown", "anthropic", "xai")
KELVADON_ENUM_NAMES(NotificationType, "reviewCreated", "reviewStarted", "reworkRequested", "reworkSubmitted",
                    "reviewApproved", "reviewAbandoned", "annotationAdded", "reviewerStatusChanged")
#undef KELVADON_ENUM_NAMES

template<typename E>
QString enumName(E value)
{
    // The value must be a declared member because there is no bounds check; for example
    // ReviewState::approved is index 3, giving "approved".
    return QString::fromLatin1(EnumNames<E>::names[static_cast<std::size_t>(value)]);
}

// The member with this exact name (case-sensitive), none otherwise.
template<typename E>
std::optional<E> enumFromName(const QString &name)
{
    // Linear scan, so "Approved" or " approved" return none.
    const auto &names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace kelvadon
