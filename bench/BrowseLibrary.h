// The large library the browse benchmarks share: 100,000 photos, 2,000 tags and 500 places, made once per
// benchmark program in a temporary folder.
#pragma once

#include <cstdlib>
#include <random>
#include <string>

#include "bench/TempFolder.h"
#include "core/db/MediaDb.h"

namespace bench {

inline constexpr int kMedia = 100'000;
inline constexpr int kTags = 2'000;
inline constexpr int kPlaces = 500;

// 100,000 photos over ten years, a fifth of them placed in one of 500 places, each in one or two of 2,000
// tags, each with its file name under one folder (so name searches find them); written straight into the
// tables in one transaction.
inline const std::string& LargeBrowseLibrary() {
    static TempFolder folder("bench-browse");
    static const bool made = [] {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) return false;
        db.GetTable("Tbl_Event", FALSE);
        db.GetTable("Tbl_Place", FALSE);
        CppSQLite3DB* sql = db.GetConnection(FALSE);
        std::mt19937 random(7);
        db.BeginTransaction(nullptr, FALSE);
        CppSQLite3Format text;
        for (int t = 1; t <= kTags; ++t)
            sql->Execute(text.Format("insert into Tbl_Event(name,position) values('tag %d',%d);", t, t));
        for (int p = 1; p <= kPlaces; ++p)
            sql->Execute(
                text.Format("insert into Tbl_Place(name,position,longitude,latitude,zoomlevel) values('place "
                            "%d',%d,%f,%f,13);",
                            p, p, -120.0 + p * 0.1, 30.0 + p * 0.05));
        constexpr std::int64_t kFirst = 128'752'704'000'000'000LL;  // 2009
        constexpr std::int64_t kTenYears = 3'155'760'000'000'000LL;
        for (int m = 1; m <= kMedia; ++m) {
            const std::int64_t time =
                kFirst + static_cast<std::int64_t>(random() % 1'000'000) * (kTenYears / 1'000'000);
            const int place = random() % 5 == 0 ? static_cast<int>(random() % kPlaces) + 1 : 0;
            sql->Execute(text.Format(
                "insert into Tbl_Media(media_type,file_type,thumb_id,position,place_id,picturetime) "
                "values(0,1,%d,%d,%d,%lld);",
                m, m, place, time));
            sql->Execute(
                text.Format("insert into Tbl_Attrib(media_id,path_id,file_name,importtime) "
                            "values(%d,1,'IMG_%06d.jpg',%lld);",
                            m, m, time));
            sql->Execute(text.Format("insert into Tbl_EventMedia values(%d,%d);",
                                     static_cast<int>(random() % kTags) + 1, m));
            if (m % 3 == 0)
                sql->Execute(text.Format("insert into Tbl_EventMedia values(%d,%d);",
                                         static_cast<int>(random() % kTags) + 1, m));
        }
        db.EndTransaction(nullptr, FALSE, FALSE);
        return true;
    }();
    if (!made) std::abort();
    return folder.Path();
}

}  // namespace bench
