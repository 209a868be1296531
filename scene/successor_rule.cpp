#include "scene/successor_rule.h"

#include "platform/random.h"

namespace successor_rule {

std::optional<int> Successor(int scene) {
    for (const Rule& rule : kRules) {
        if (scene < rule.fromFirst || scene > rule.fromLast) continue;
        switch (rule.kind) {
            case Kind::kOne:
                return rule.first;
            case Kind::kEither:
                return platform::Random() % 2 == 1 ? rule.first : rule.second;
            case Kind::kRange:
                return rule.first + platform::Random() % rule.second;
        }
    }
    return std::nullopt;
}

}  // namespace successor_rule
