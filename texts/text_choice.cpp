#include "texts/text_choice.h"

#include "platform/package_resource.h"
#include "platform/user_language.h"
#include "texts/texts_resource.h"

namespace quillmar {

void ChooseUserTexts(ModuleHandle module) {
  ResourceBytes resource{nullptr, 0};
  if (!FindDataResource(module, kTextsResourceId, &resource)) return;
  // A damaged resource leaves the run's texts as they are.
  ChooseTextSet(resource.data, resource.size, UserInterfaceLanguage(), &g_userTexts);
}

}  // namespace quillmar
