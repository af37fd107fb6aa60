# The resource folder "CalendarFonts" of the resource bundle, prepared beside the program from
# Debian's font packages. Nothing is downloaded: a missing source file is skipped with a message, and
# the program then draws that face with the platform's fallback.
#
# Noto Sans CJK ships as collections of ten faces; the simplified-Chinese face is picked out of them
# when the fonts are registered. It has no semibold weight, so the medium one stands in for it.
# Inter stands in for the platform's system font: a UI sans with true Medium and SemiBold faces.

set(MORROWLEAF_RESOURCE_BUNDLE_DIR "${PROJECT_BINARY_DIR}/Morrowleaf_MorrowleafKit.bundle")
set(MORROWLEAF_FONT_DIR "${MORROWLEAF_RESOURCE_BUNDLE_DIR}/CalendarFonts")

set(morrowleaf_manrope_dir "/usr/share/fonts/truetype/manrope")
set(morrowleaf_noto_dir "/usr/share/fonts/opentype/noto")
set(morrowleaf_inter_dir "/usr/share/fonts/opentype/inter")
set(morrowleaf_font_sources
    "CalendarManrope-Regular.ttf=${morrowleaf_manrope_dir}/Manrope-Regular.ttf"
    "CalendarManrope-Medium.ttf=${morrowleaf_manrope_dir}/Manrope-Medium.ttf"
    "CalendarManrope-SemiBold.ttf=${morrowleaf_manrope_dir}/Manrope-SemiBold.ttf"
    "CalendarManrope-Bold.ttf=${morrowleaf_manrope_dir}/Manrope-Bold.ttf"
    "CalendarNotoSansSC-Regular.ttf=${morrowleaf_noto_dir}/NotoSansCJK-Regular.ttc"
    "CalendarNotoSansSC-Medium.ttf=${morrowleaf_noto_dir}/NotoSansCJK-Medium.ttc"
    "CalendarNotoSansSC-SemiBold.ttf=${morrowleaf_noto_dir}/NotoSansCJK-Medium.ttc"
    "CalendarNotoSansSC-Bold.ttf=${morrowleaf_noto_dir}/NotoSansCJK-Bold.ttc"
    "CalendarInter-Regular.ttf=${morrowleaf_inter_dir}/Inter-Regular.otf"
    "CalendarInter-Medium.ttf=${morrowleaf_inter_dir}/Inter-Medium.otf"
    "CalendarInter-SemiBold.ttf=${morrowleaf_inter_dir}/Inter-SemiBold.otf"
    "CalendarInter-Bold.ttf=${morrowleaf_inter_dir}/Inter-Bold.otf"
)

set(morrowleaf_font_outputs)
foreach(entry IN LISTS morrowleaf_font_sources)
    string(FIND "${entry}" "=" separator)
    string(SUBSTRING "${entry}" 0 ${separator} name)
    math(EXPR start "${separator} + 1")
    string(SUBSTRING "${entry}" ${start} -1 source)
    if(EXISTS "${source}")
        set(output "${MORROWLEAF_FONT_DIR}/${name}")
        add_custom_command(
            OUTPUT "${output}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${MORROWLEAF_FONT_DIR}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${output}"
            DEPENDS "${source}"
            COMMENT "Preparing the font ${name}"
            VERBATIM)
        list(APPEND morrowleaf_font_outputs "${output}")
    else()
        message(STATUS "Font ${name} skipped: ${source} is not installed (apt-get install fonts-manrope fonts-noto-cjk fonts-noto-cjk-extra fonts-inter)")
    endif()
endforeach()

add_custom_target(MorrowleafFonts ALL DEPENDS ${morrowleaf_font_outputs})
