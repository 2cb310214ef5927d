#include "archive/link_targets.h"

#include <utility>

#include "archive/member_placement.h"

namespace quillmar {
namespace {

constexpr std::size_t kFirstSlots = 64;

// A 64-bit FNV-1a hash of the name's units.
std::uint64_t KeyOf(const WideString& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t c : name) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The slot that holds `name`, or the free one where it belongs; the table has a free slot.
std::size_t SlotOf(const std::vector<LinkTarget>& slots, const WideString& name, std::uint64_t key) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = key & mask;
  while (!slots[i].name.empty() && (slots[i].key != key || slots[i].name != name)) i = (i + 1) & mask;
  return i;
}

}  // namespace

void NoteLinkTarget(LinkTargets* targets, const std::string& memberName, bool regular, const std::uint8_t* data,
                    std::uint32_t size) {
  // A directory stored as "lib/" and a link naming "lib" meet under one name.
  WideString name = ConvertMemberName(memberName);
  while (!name.empty() && name.back() == u'\\') name.pop_back();
  if (name.empty() || name == u".") return;
  if (2 * (targets->used + 1) > targets->slots.size()) {
    std::vector<LinkTarget> old(targets->slots.empty() ? kFirstSlots : 2 * targets->slots.size());
    old.swap(targets->slots);
    for (LinkTarget& target : old) {
      if (!target.name.empty()) targets->slots[SlotOf(targets->slots, target.name, target.key)] = std::move(target);
    }
  }
  const std::uint64_t key = KeyOf(name);
  LinkTarget& slot = targets->slots[SlotOf(targets->slots, name, key)];
  if (slot.name.empty()) ++targets->used;
  slot = LinkTarget{std::move(name), key, regular, data, size};
}

bool FindLinkTarget(const LinkTargets& targets, const std::string& linkName, const std::uint8_t** data,
                    std::uint32_t* size) {
  WideString name;
  MemberNameVerdict refusal;
  // A name that ends in a separator names a directory, never a file.
  if (targets.slots.empty() || PlaceMember(linkName, &name, &refusal) != MemberPlacement::kPlaced ||
      name.back() == u'\\') {
    return false;
  }
  const LinkTarget& target = targets.slots[SlotOf(targets.slots, name, KeyOf(name))];
  if (target.name.empty() || !target.regular) return false;
  *data = target.data;
  *size = target.size;
  return true;
}

}  // namespace quillmar
