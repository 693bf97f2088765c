# Builds help.chm from delivery/help (Chinese) or delivery/help/en (English):
#     cmake -DSOURCE=<project> -DWORK=<folder> -DCHMCMD=<chmcmd> -DICONV=<iconv> [-DLANGUAGE=zh|en]
#     -P BuildHelp.cmake
# The pages are UTF-8 and say so; the project, contents and index files are read by the viewer in the code
# page of the help file's language (936 for Chinese, 1252 for English), so they are converted. The pictures
# are the program's own, the same in both languages: the window from docs/ and the message faces from the skin.
foreach(variable SOURCE WORK CHMCMD ICONV)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildHelp.cmake needs -D${variable}=...")
    endif()
endforeach()

if(NOT DEFINED LANGUAGE OR LANGUAGE STREQUAL "zh")
    set(help "${SOURCE}/delivery/help")
    set(codepage GBK)
elseif(LANGUAGE STREQUAL "en")
    set(help "${SOURCE}/delivery/help/en")
    set(codepage WINDOWS-1252)
else()
    message(FATAL_ERROR "BuildHelp.cmake knows the languages zh and en, not ${LANGUAGE}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/images")
file(GLOB pages "${help}/*.html" "${help}/*.css")
file(COPY ${pages} DESTINATION "${WORK}")
foreach(name QuelmPair.hhp toc.hhc index.hhk)
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t ${codepage} "${help}/${name}" OUTPUT_FILE "${WORK}/${name}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${name} does not convert to ${codepage}")
    endif()
endforeach()

# Pictures: the name the pages use, and where it comes from.
set(pictures
    "window.png=docs/quelmpair-page2-mouse-pair.png"
    "keyboard-page.png=docs/quelmpair-page3-keyboard-pair.png"
    "multi-write-page.png=docs/quelmpair-page1-multi-write.png"
    "write-page.png=docs/quelmpair-page0-write.png"
    "face-success.png=skin/png/155.png"
    "face-several.png=skin/png/158.png"
    "face-kind.png=skin/png/161.png"
    "face-choose.png=skin/png/164.png"
    "face-model.png=skin/png/167.png"
    "face-error.png=skin/png/169.png")
foreach(picture IN LISTS pictures)
    string(REPLACE "=" ";" picture "${picture}")
    list(GET picture 0 name)
    list(GET picture 1 from)
    file(COPY_FILE "${SOURCE}/${from}" "${WORK}/images/${name}")
endforeach()

execute_process(COMMAND "${CHMCMD}" --verbosity 0 QuelmPair.hhp WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE failed
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed OR NOT EXISTS "${WORK}/help.chm")
    message(FATAL_ERROR "chmcmd did not make help.chm:\n${said}")
endif()
