-- The tables of a Quorvendale database. %AUTO_ID% is the engine's auto-numbered
-- key column and %NOCASE% the collation under which the engine's case-insensitive
-- "like" can use an index; everything else is plain SQL that SQLite and PostgreSQL
-- both accept.
-- Dates are kept as ISO text (yyyy-MM-dd), times of day as HH:mm:ss.

CREATE TABLE Country (
    CountryID %AUTO_ID%,
    CountryName VARCHAR(255) NOT NULL
);

CREATE TABLE City (
    CityID %AUTO_ID%,
    CityName VARCHAR(255),
    CountryID INTEGER NOT NULL
);

CREATE TABLE Status (
    StatusID %AUTO_ID%,
    Status VARCHAR(255)
);

CREATE TABLE logindata (
    UserId %AUTO_ID%,
    Username VARCHAR(255),
    Password VARCHAR(255),
    Usertype VARCHAR(255)
);

CREATE TABLE ClientDetails (
    ClientID %AUTO_ID%,
    Slno INTEGER,
    ClientName TEXT,
    Company TEXT,
    Designation TEXT,
    Email TEXT,
    Phone TEXT,
    CompanyType TEXT,
    CompanySize TEXT,
    CompanyDescription TEXT,
    Comments TEXT,
    StatusID INTEGER,
    City INTEGER,
    FollowUpOn DATE,
    FollowUpTime TIME,
    LastModifiedOn DATE,
    DemoScheduledon DATE,
    DemoGivenOn DATE,
    ProposalSentOn DATE
);

CREATE INDEX ix_city_country ON City (CountryID);
CREATE INDEX ix_client_followupon ON ClientDetails (FollowUpOn);
CREATE INDEX ix_client_lastmodifiedon ON ClientDetails (LastModifiedOn);
CREATE INDEX ix_client_status ON ClientDetails (StatusID);
CREATE INDEX ix_client_city ON ClientDetails (City);
-- Prefix searches on company, designation and phone ("Acme%") are served by these.
CREATE INDEX ix_client_company ON ClientDetails (Company%NOCASE%);
CREATE INDEX ix_client_designation ON ClientDetails (Designation%NOCASE%);
CREATE INDEX ix_client_phone ON ClientDetails (Phone%NOCASE%);
