# The files that quillmar_add_bootstrap finds in packer options, to pack again when they change.
#   cmake -DMODULE=<QuillmarBootstrap.cmake> -P pack-option-files.cmake
cmake_minimum_required(VERSION 3.25)
include("${MODULE}")

# Each case: the options (separated by ','), then '|', then the files expected (separated by ',').
set(cases
  "--texts,en-US=en.txt|en.txt"
  "--texts=de=de.txt|de.txt"
  "--texts,zh-CN=dir/a=b.txt|dir/a=b.txt"
  "--icon,product.ico|product.ico"
  "--icon=/abs/product.ico|/abs/product.ico"
  "--theme,dark.theme|dark.theme"
  "--theme=dark.theme|dark.theme"
  "--texts,en=en.txt,--texts,de=de.txt,--icon,i.ico,--theme=t.theme|en.txt,de.txt,i.ico,t.theme"
  "--best,--quiet,--texts,en=en.txt,--threads,8|en.txt"
  "--silent-when,--icon,--version-info,ProductName=--texts,--threads,4|"
  "--version-language,--theme,--require-admin|"
  "--texts,no-language.txt|"
  "--icon|"
  "--iconic,x.ico,--texts-file,y.txt|")
set(failures 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" split)
  string(SUBSTRING "${case}" 0 ${split} options)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${case}" ${split} -1 expected)
  string(REPLACE "," ";" options "${options}")
  string(REPLACE "," ";" expected "${expected}")
  _quillmar_pack_option_files(files ${options})
  if(NOT files STREQUAL expected)
    message(SEND_ERROR "options [${options}]: found [${files}], expected [${expected}]")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases count)
if(failures EQUAL 0)
  message(STATUS "pack option files: ${count} cases")
endif()
