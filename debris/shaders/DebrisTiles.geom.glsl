#version 410 core
// The rendering is drawn only over the tiles of the frame that some living piece can
// reach: each tile gathers the pieces whose reach or floor shadow overlaps it, in a
// 96-bit set, and becomes a quad carrying that set, or nothing when it is empty. The
// reach is the one the fragment stage culls with.
layout( points ) in;
layout( triangle_strip, max_vertices = 4 ) out;

uniform sampler2D s0Tex;  // position xy, velocity xy
uniform sampler2D s1Tex;  // life
uniform sampler2D s2Tex;  // size
uniform sampler2D s3Tex;  // depth z
uniform ivec2 tiles;      // columns, rows
uniform float aspect;
uniform float lastDt;
uniform float mStretch, mExpand, mFlutA;

flat in int tile[];
out vec2 uv;
flat out uvec3 pieces;

const int PIECES = 96;
const float DCAM = 2.0;
// The floor shadow's fall-off, exp(-d^2 / (2 sigma^2)), is below 1e-7 beyond six sigma.
const float SHADOW_SIGMAS = 6.0;

void main()
{
	vec2 cell = vec2( float( tile[0] % tiles.x ), float( tile[0] / tiles.x ) );
	vec2 lo = cell / vec2( tiles );
	vec2 hi = ( cell + 1.0 ) / vec2( tiles );
	vec2 centre = vec2( aspect * 0.5, 0.5 );
	uvec3 reached = uvec3( 0u );
	for( int i = 0; i < PIECES; ++i )
	{
		if( texelFetch( s1Tex, ivec2( i, 0 ), 0 ).r <= 0.0 ) continue;
		vec4 s0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
		float z = texelFetch( s3Tex, ivec2( i, 0 ), 0 ).r;
		float persp = DCAM / max( DCAM + z, 0.35 );
		vec2 cp = centre + ( vec2( s0.x * aspect, s0.y ) - centre ) * persp;
		float spd = length( vec2( s0.z * aspect, s0.w ) * persp );
		float sz0 = texelFetch( s2Tex, ivec2( i, 0 ), 0 ).r * persp;
		float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;
		vec2 reachLo = vec2( ( cp.x - ext ) / aspect, cp.y - ext );
		vec2 reachHi = vec2( ( cp.x + ext ) / aspect, cp.y + ext );
		bool hit = all( lessThanEqual( reachLo, hi ) ) && all( greaterThanEqual( reachHi, lo ) );
		if( s0.y - 0.03 < 0.2 && lo.y < 0.08 )
		{
			float sigma = sqrt( max( 2.0 * sz0 * sz0, 1e-6 ) * 0.5 );
			hit = hit || ( ( cp.x - SHADOW_SIGMAS * sigma ) / aspect <= hi.x && ( cp.x + SHADOW_SIGMAS * sigma ) / aspect >= lo.x );
		}
		if( hit ) reached[i / 32] |= 1u << uint( i % 32 );
	}
	if( all( equal( reached, uvec3( 0u ) ) ) ) return;
	for( int corner = 0; corner < 4; ++corner )
	{
		uv = vec2( corner % 2 == 0 ? lo.x : hi.x, corner < 2 ? lo.y : hi.y );
		pieces = reached;
		gl_Position = vec4( uv * 2.0 - 1.0, 0.0, 1.0 );
		EmitVertex();
	}
	EndPrimitive();
}
