// The statements that make the library's tables. Texts with %s take the table object's name. These texts
// are what other copies of the library (sample library, cloud copies) hold, so they stay byte for byte.
#pragma once

namespace schema {

// mmdb
inline constexpr const char* kCreateMedia =
    "create table %s(media_id integer primary key,media_type integer,file_type integer,parent_id integer,"
    "thumb_id integer,position integer default 0,place_id integer default 0,picturetime integer,status "
    "integer default 0);";
// Clears the four tables that refer to a deleted medium. SQLite looks these tables up when the
// trigger fires, not when it is made, so all four must exist before the first delete or that
// delete fails. Thumbnails live in another database and need their own delete.
inline constexpr const char* kMediaDeleteTrigger =
    "create trigger Trigger_media_delete after delete on Tbl_Media for each row begin delete from tbl_attrib "
    "where media_id=old.media_id; delete from Tbl_MediaScene_Tag where media_id=old.media_id; delete from "
    "tbl_avattrib where media_id=old.media_id; delete from Tbl_EventMedia where media_id=old.media_id;end;";
// SQLite ignores letter case in table names, so tbl_media is Tbl_Media. The descending position
// index fits the "order by position desc" of the place queries.
inline constexpr const char* kMediaIndexes[] = {
    "create index if not exists idx_media_position on tbl_media(position desc);",
    "create index if not exists idx_media_thumbid on tbl_media(thumb_id);",
    "create index if not exists idx_media_placeid on tbl_media(place_id);",
    "create index if not exists idx_media_picturetime on tbl_media(picturetime desc);",
    "create index if not exists idx_media_status on tbl_media(status);",
    "create index if not exists idx_media_filetype on tbl_media(file_type);",
    "create index if not exists idx_media_mediatype on tbl_media(media_type);",
};

// path_name has no unique constraint. One row per folder is kept by GetFolderId, which searches
// before it inserts.
inline constexpr const char* kCreatePath =
    "create table %s(path_id integer primary key,path_name text,title text,status integer);";
// Not in files made before it: made when missing, whenever the table is opened.
inline constexpr const char* kPathNameIndex =
    "create index if not exists idx_path_name on Tbl_Path(path_name);";

// media_id is neither a key nor unique, so the table itself would accept two rows for one medium.
// The folder is not held as text here but as path_id, the id of a Tbl_Path row.
inline constexpr const char* kCreateAttrib =
    "create table %s(media_id integer not null,path_id integer,folder_pos integer,title text,file_name "
    "text,file_size integer,width integer,height integer,depth integer,importtime integer,createtime "
    "integer,modifytime integer);";
// The media_id index also serves the media delete trigger, which would otherwise scan this whole
// table for each deleted medium.
inline constexpr const char* kAttribIndexes[] = {
    "create index if not exists idx_attrib_pathid on Tbl_Attrib(path_id);",
    "create index if not exists idx_attrib_mediaid on Tbl_Attrib(media_id);",
    "create index if not exists idx_attrib_folderpos on Tbl_Attrib(folder_pos);",
    "create index if not exists idx_attrib_importtime on Tbl_Attrib(importtime desc);",
};

inline constexpr const char* kCreateAVAttrib =
    "create table %s(media_id integer not null,fps integer,start_time integer,duration integer,"
    "keyframe_time integer,video_codecid integer,audio_codecid integer,audio_freq integer,audio_channels "
    "integer,audio_bits integer,audio_bitrate integer,audio_layout integer);";
// Needed for the same reason as the media_id index of Tbl_Attrib: the delete trigger finds its
// rows by this column.
inline constexpr const char* kAVAttribIndex =
    "create index if not exists idx_avattrib_mediaid on Tbl_AVAttrib(media_id);";

// Has to exist even if it stays empty, because the media delete trigger names it.
inline constexpr const char* kCreateMediaSceneTag =
    "create table %s(media_id integer,event_id integer,place_id integer);";
inline constexpr const char* kMediaSceneTagIndexes[] = {
    "create index if not exists idx_scenetag_mediaid on Tbl_MediaScene_Tag(media_id);",
    "create index if not exists idx_scenetag_eventid on Tbl_MediaScene_Tag(event_id);",
    "create index if not exists idx_scenetag_placeid on Tbl_MediaScene_Tag(place_id);",
};

// Linking the same medium to an event twice is dropped without an error: the second insert changes
// 0 rows, so a count of 0 is no sign of failure. The unique pair also gives an index that starts
// with the event id.
inline constexpr const char* kCreateEventMedia =
    "create table Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on conflict ignore);";

// Without autoincrement SQLite may hand out the id of a deleted row again: after deleting place 9,
// the highest, the next insert gets 9. Coordinates are not unique here; GetOrInsertPlace avoids
// doubles by looking first.
inline constexpr const char* kCreatePlace =
    "create table %s(id integer primary key,name text,position integer default 0,longitude real,latitude "
    "real,zoomlevel integer,status integer default 0);";
// Puts the media of a deleted place back to 0, the value AssignPlaceToTagMedia looks for and
// LoadAllPlaceMedia leaves out. Without it they would turn up under a later place that received
// the same id.
inline constexpr const char* kPlaceDeleteTrigger =
    "create trigger Trigger_place_delete after delete on Tbl_Place for each row begin update tbl_media set "
    "place_id=0 where place_id=old.id; end;";
// The pair index answers the lookup by exact coordinates in FindId.
inline constexpr const char* kPlaceIndexes[] = {
    "create index if not exists idx_place_position on Tbl_Place(position desc);",
    "create index if not exists idx_place_longi_lati on Tbl_Place(longitude,latitude);",
};

// The name is fixed, not %s, so this text must not go through a step that expects a table name to
// fill in.
inline constexpr const char* kCreateEvent =
    "create table Tbl_Event(id integer primary key,name text,position integer default 0,status integer "
    "default 0);";
// Removes the links and leaves the media themselves. Links left behind would attach to a new event
// that was given the same id.
inline constexpr const char* kEventDeleteTrigger =
    "create trigger Trigger_event_delete after delete on Tbl_Event for each row begin delete from "
    "Tbl_EventMedia "
    "where id=old.id; end;";
inline constexpr const char* kEventIndex =
    "create index if not exists idx_event_position on Tbl_Event(position desc);";

// SQLite does not enforce the 500 in varchar(500). A column declared "number" gets numeric
// affinity, so 12.0 is stored as the integer 12, unlike in the real columns of Tbl_Place.
inline constexpr const char* kCreateLocation =
    "create table %s(loc_id integer primary key,loc_name varchar(500),longitude number,latitude "
    "number,accuracy "
    "integer,status integer default 0);";
inline constexpr const char* kLocationIndexes[] = {
    "create index if not exists idx_location_longi_lati on Tbl_Location(longitude,latitude);",
    "create index if not exists idx_location_accuracy on Tbl_Location(accuracy);",
};

// thumbdb
inline constexpr const char* kCreateThumb =
    "create table %s(Thumb_id integer primary key,Thumbnail blob,big_thumbnail blob,Avgl blob,status "
    "integer);";

// webdb (Tbl_Event, Tbl_EventMedia and Tbl_Place as in mmdb)
inline constexpr const char* kCreateWebMedia =
    "create table Tbl_Media(media_id integer primary key,media_type integer,file_type integer,key text,numb "
    "integer,position integer default 0,place_id integer default 0,title text,size integer, picturetime "
    "integer, "
    "importtime integer,meta1 integer, meta2 integer, metanumb integer, status integer default 0);";
// Has the same name as the trigger of the local library, so the two can't share one database. It
// clears only the event links, since title, size and times are columns of this Tbl_Media; the
// local text would fail on delete where its attribute tables do not exist.
inline constexpr const char* kWebMediaDeleteTrigger =
    "create trigger Trigger_media_delete after delete on Tbl_Media for each row begin delete from "
    "Tbl_EventMedia "
    "where media_id=old.media_id;end;";
// The index on key speeds up lookups but is not unique, so it does not stop two media with the
// same key.
inline constexpr const char* kWebMediaIndexes[] = {
    "create index if not exists idx_media_key on Tbl_Media(key);",
    "create index if not exists idx_media_position on tbl_media(position desc);",
    "create index if not exists idx_media_placeid on Tbl_Media(place_id);",
    "create index if not exists idx_media_picturetime on Tbl_Media(picturetime desc);",
    "create index if not exists idx_media_filetype on tbl_media(file_type);",
    "create index if not exists idx_media_mediatype on tbl_media(media_type);",
    "create index if not exists idx_media_status on tbl_media(status);",
    "create index if not exists idx_media_importtime on Tbl_Media(importtime desc);",
};

// webthumbdb
inline constexpr const char* kCreateWebThumb = "create table %s(media_id integer not null,thumbnail blob);";
// Names Tbl_WebThumb directly, so it fits only when the %s of the create text was filled with that
// name. Like the attribute tables, this one allows several rows per media_id.
inline constexpr const char* kWebThumbIndex =
    "create index if not exists idx_webthumb_mediaid on Tbl_WebThumb(media_id);";

}  // namespace schema
