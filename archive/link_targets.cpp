#include "archive/link_targets.h"

#include "archive/member_placement.h"

namespace quillmar {
namespace {

constexpr std::size_t kFirstSlots = 64;

// The placed name as a key: converted, trailing separators left out, so that a directory stored
// as "lib/" and a link naming "lib" meet.
WideString KeyName(const std::string& memberName) {
  WideString name = ConvertMemberName(memberName);
  while (!name.empty() && name.back() == u'\\') name.pop_back();
  return name;
}

// A 64-bit FNV-1a hash of the name's units.
std::uint64_t LinkTargetKey(const WideString& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t c : name) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The slot that holds `name`, or the empty one where it belongs.
std::size_t SlotOf(const LinkTargets& targets, const WideString& name, std::uint64_t key) {
  const std::size_t mask = targets.slots.size() - 1;
  for (std::size_t i = key & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = targets.slots[i];
    if (at == 0) return i;
    const LinkTarget& target = targets.targets[at - 1];
    if (target.key == key && target.name == name) return i;
  }
}

// Keeps the table at most half full.
void Grow(LinkTargets* targets) {
  if (2 * (targets->targets.size() + 1) <= targets->slots.size()) return;
  targets->slots.assign(targets->slots.empty() ? kFirstSlots : 2 * targets->slots.size(), 0);
  for (std::size_t i = 0; i < targets->targets.size(); ++i) {
    const LinkTarget& target = targets->targets[i];
    targets->slots[SlotOf(*targets, target.name, target.key)] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace

void NoteLinkTarget(LinkTargets* targets, const std::string& memberName, bool regular, const std::uint8_t* data,
                    std::uint32_t size) {
  WideString name = KeyName(memberName);
  if (name.empty() || name == u".") return;
  Grow(targets);
  const std::uint64_t key = LinkTargetKey(name);
  std::uint32_t& slot = targets->slots[SlotOf(*targets, name, key)];
  if (slot == 0) {
    targets->targets.push_back({std::move(name), key, regular, data, size});
    slot = static_cast<std::uint32_t>(targets->targets.size());
    return;
  }
  LinkTarget& target = targets->targets[slot - 1];
  target.regular = regular;
  target.data = data;
  target.size = size;
}

bool FindLinkTarget(const LinkTargets& targets, const std::string& linkName, const std::uint8_t** data,
                    std::uint32_t* size) {
  WideString placed;
  MemberNameVerdict refusal;
  // A name that ends in a separator names a directory, never a file.
  if (targets.slots.empty() || PlaceMember(linkName, &placed, &refusal) != MemberPlacement::kPlaced ||
      placed.back() == u'\\') {
    return false;
  }
  const WideString name = KeyName(linkName);
  const std::uint32_t at = targets.slots[SlotOf(targets, name, LinkTargetKey(name))];
  if (at == 0 || !targets.targets[at - 1].regular) return false;
  *data = targets.targets[at - 1].data;
  *size = targets.targets[at - 1].size;
  return true;
}

}  // namespace quillmar
