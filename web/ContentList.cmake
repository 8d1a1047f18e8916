# cmake -DSITE=<folder> -P ContentList.cmake: writes SITE/content.json, the content files the page
# downloads before the program starts (blow.job, data/ and fonts/, licences left out) with their
# sizes in bytes, for its progress bar.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/blow.job ${SITE}/data/* ${SITE}/fonts/*.ttf)
list(SORT files)
set(entries "")
set(total 0)
foreach(f ${files})
  file(SIZE ${SITE}/${f} size)
  math(EXPR total "${total} + ${size}")
  list(APPEND entries "    {\"path\": \"${f}\", \"size\": ${size}}")
endforeach()
list(JOIN entries ",\n" body)
file(WRITE ${SITE}/content.json "{\n  \"total\": ${total},\n  \"files\": [\n${body}\n  ]\n}\n")
